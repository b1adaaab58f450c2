/*
 * Fetches writing statistics for the signed-in account and supplies the day keys and zone names
 * that go with them. A request first lets the editor page flush its log, pauses, then asks the
 * service with a path built from the period, offset and device zone. The coroutines hold the
 * model's alive flag across waits, because the model can go away while they are suspended.
 */
#include "model/statistics.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>

#include "account/account.h"
#include "model/app_model.h"

namespace tvn {

Task<nlohmann::json> Statistics::record(std::string period, int64_t offset) {
  if (!app_.sync.account()) throw APIError(0, "cancelled");
  auto token = Account::token();
  if (!token) throw APIError(0, "cancelled");

  // The page's writing log goes out first so that the figures include the last minutes;
  // a page that does not answer in time does not hold the figures back.
  if (EditorPage* page = app_.session.editor.get()) {
    auto alive = app_.alive();
    // The timer and the finished flush both call done, and the value it carries is not looked at,
    // so a timeout continues just like a completed flush.
    co_await awaitCallback<bool>([page, limit = flushLimit](std::function<void(bool)> done) {
      Glib::signal_timeout().connect_once([done] { done(false); },
                                          static_cast<unsigned>(limit.count()));
      // Page and callback are passed as parameters because a coroutine copies those into its
      // frame; captures would die with this temporary lambda.
      [](EditorPage* p, std::function<void(bool)> finished) -> Task<void> {
        co_await p->flushLog();
        finished(true);
      }(page, done)
                                                                   .detach();
    });
    if (!*alive) throw APIError(0, "cancelled");
  }
  // After this pause only the coroutine's own values and static functions are used, no members.
  co_await sleepFor(pause);

  co_return co_await Account::request("GET", statsPath(period, offset, deviceZone()), std::nullopt,
                                      std::move(token), Account::ReplyLimit::statistics);
}

Task<void> Statistics::useThisZoneForRecord() {
  auto token = Account::token();
  if (!token) co_return;
  auto alive = app_.alive();
  nlohmann::json body;  // built apart: GCC 12 trips on braced lists inside co_await
  body["zone"] = deviceZone();
  try {
    co_await Account::request("PUT", "/me/stats/zone", std::move(body), std::move(token));
  } catch (const APIError&) {
    co_return;
  }
  // Reached only when the service accepted the zone; setting it also runs the observer that stores
  // it in the defaults.
  if (*alive) app_.sync.accountZone = deviceZone();
}

std::string Statistics::dayString(double moment) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, so it is not deleted here.
  icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
  int y = 0, m = 0, d = 0;
  if (U_SUCCESS(status)) {
    calendar.setTime(moment, status);
    y = calendar.get(UCAL_YEAR, status);
    // ICU counts BC years upwards from 1; this makes 1 BC year 0 and 2 BC year -1.
    if (calendar.get(UCAL_ERA, status) == icu::GregorianCalendar::BC) y = 1 - y;
    // ICU months start at 0.
    m = calendar.get(UCAL_MONTH, status) + 1;
    d = calendar.get(UCAL_DATE, status);
    // Any failure yields "0000-00-00".
    if (U_FAILURE(status)) y = m = d = 0;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

double Statistics::now() {
  return icu::Calendar::getNow();
}

std::string Statistics::deviceZone() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  if (zone) zone->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out.empty() || out == "Etc/Unknown" ? "UTC" : out;
}

std::string Statistics::queryValue(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Bytes are read unsigned so that the shift below gives an index from 0 to 15; "é" in UTF-8
  // becomes "%C3%A9".
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string Statistics::statsPath(std::string_view period, int64_t offset, std::string_view zone) {
  // For "week", 1 and "Europe/Berlin" this gives
  // "/me/stats?period=week&offset=1&zone=Europe%2FBerlin".
  return "/me/stats?period=" + queryValue(period) + "&offset=" + std::to_string(offset) +
         "&zone=" + queryValue(zone);
}

}  // namespace tvn
