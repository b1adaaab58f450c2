/*
 * Turns the day texts of the statistics into bars, labels and ranges with ICU. Parsing, calendar
 * steps and formatting all use UTC, and parsed days stand at noon; changing the zone in one place
 * could shift days in the others. Order between days is decided by comparing their texts, which
 * works because year, month and day are zero-padded and in that order. bars() builds on dateOf(),
 * key() and formatter(). ICU failures come back as empty values, fallbacks or a shorter list.
 */
#include "model/record_dates.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "base/diag.h"
#include "model/l10n.h"

namespace tvn::RecordDates {
namespace {

constexpr double kDayMs = 86400000.0;

// The fixed statistics calendar. Each caller gets its own copy: a calendar is not safe to
// share while it computes.
std::unique_ptr<icu::Calendar> calendar() {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone, so it is not deleted here.
  auto cal = std::make_unique<icu::GregorianCalendar>(
      icu::TimeZone::createTimeZone(icu::UnicodeString("UTC")), status);
  if (U_FAILURE(status)) return nullptr;
  cal->setFirstDayOfWeek(UCAL_MONDAY);
  return cal;
}

struct Ymd {
  int year = 0, month = 0, day = 0;
};

// ICU calls do nothing once status holds a failure, so one check after the last call covers them
// all. ICU months start at 0, hence the + 1.
std::optional<Ymd> fields(UDate date) {
  auto cal = calendar();
  if (!cal) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(date, status);
  Ymd out;
  out.year = cal->get(UCAL_EXTENDED_YEAR, status);
  out.month = cal->get(UCAL_MONTH, status) + 1;
  out.day = cal->get(UCAL_DATE, status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

// Plain "zh" is given the Simplified script explicitly; other codes pass through unchanged.
icu::Locale interfaceLocale() {
  const std::string& code = L10n::locale();
  return icu::Locale(code == "zh" ? "zh_Hans" : code.c_str());
}

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t out = 0;
  // A sum can overflow only when both numbers have the same sign, so the sign of b tells which end
  // to hold it to.
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return out;
}

std::string number(int64_t n) {
  return L10n::number(n);
}

}  // namespace

// A date whose fields cannot be read gives "0000-00-00".
std::string key(UDate date) {
  Ymd ymd = fields(date).value_or(Ymd{});
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
  return text;
}

// Cuts the text at its dashes and keeps the pieces that are whole numbers; exactly three must
// remain. "2024-05-01" gives 2024, 5 and 1, while "2024-05" gives nothing. Empty pieces are
// skipped, so a doubled dash changes nothing.
std::optional<UDate> dateOf(std::string_view text) {
  std::vector<int64_t> numbers;
  size_t start = 0;
  // With <= the piece after a final dash is still visited; start then moves past the end and the
  // loop stops.
  while (start <= text.size()) {
    size_t end = text.find('-', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    // std::from_chars does not accept a leading plus sign.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    int64_t value = 0;
    if (!piece.empty()) {
      auto [ptr, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
      if (error == std::errc() && ptr == piece.data() + piece.size()) numbers.push_back(value);
    }
    start = end + 1;
  }
  if (numbers.size() != 3) return std::nullopt;
  // ICU's fields are 32-bit; beyond a few million years there is no day to show anyway.
  for (int64_t n : numbers)
    if (n < -5000000 || n > 5000000) return std::nullopt;
  auto cal = calendar();
  if (!cal) return std::nullopt;
  // A new calendar holds the current time; without clearing it, the present minutes and
  // milliseconds would stay in the result and equal days would not compare equal.
  cal->clear();
  cal->set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(numbers[0]));
  cal->set(UCAL_MONTH, static_cast<int32_t>(numbers[1] - 1));
  // The calendar is lenient, so a day past the month's end rolls over: 2024-02-30 becomes 1 March.
  cal->set(UCAL_DATE, static_cast<int32_t>(numbers[2]));
  cal->set(UCAL_HOUR_OF_DAY, 12);
  UErrorCode status = U_ZERO_ERROR;
  UDate out = cal->getTime(status);
  if (U_FAILURE(status) || !std::isfinite(out)) return std::nullopt;
  return out;
}

// Bad text turns into the current time without a sign of it, so code that must notice bad text
// calls dateOf(), as bars() does.
UDate date(std::string_view text) {
  if (auto out = dateOf(text)) return *out;
  return icu::Calendar::getNow();
}

// A skeleton names the fields wanted, and ICU picks their order and punctuation for the interface
// language. The result is null on failure, so callers test it.
std::unique_ptr<icu::DateFormat> formatter(std::string_view skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = interfaceLocale();
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return nullptr;
  icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                    skeleton.data(), static_cast<int32_t>(skeleton.size()))),
                                status);
  if (U_FAILURE(status)) return nullptr;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status)) return nullptr;
  // The formatter takes ownership of the zone. In a local zone far enough from UTC, noon UTC could
  // print as a neighbouring day.
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString("UTC")));
  return format;
}

std::string format(UDate date, std::string_view skeleton) {
  auto f = formatter(skeleton);
  if (!f) return {};
  icu::UnicodeString text;
  f->format(date, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// A year adds its days up into twelve month bars; a week or month walks from the first day to the
// last. Bars after today have no figures, while a past day without an entry gets 0, and the
// chart's readout depends on that difference.
std::vector<Bar> bars(RecordPeriod period, const RecordStats& stats) {
  std::vector<Bar> out;
  if (period == RecordPeriod::year) {
    auto months = formatter("MMM");
    const std::string y = stats.from.substr(0, 4);
    const std::string m7 = stats.today.substr(0, 7);
    for (int i = 1; i <= 12; ++i) {
      char k[32];
      std::snprintf(k, sizeof k, "%s-%02d", y.c_str(), i);
      Bar bar;
      bar.id = i;
      bar.key = k;
      // With today "2024-05-17" m7 is "2024-05", so "2024-06" is in the future and May is not.
      const bool future = m7 < bar.key;
      int64_t added = 0, cut = 0;
      for (const auto& day : stats.days) {
        if (!day.day.starts_with(bar.key)) continue;
        added = saturatingAdd(added, day.added);
        cut = saturatingAdd(cut, day.cut);
      }
      if (auto first = dateOf(bar.key + "-01"); first && months) {
        icu::UnicodeString text;
        months->format(*first, text);
        text.toUTF8String(bar.label);
      }
      bar.today = bar.key == m7;
      if (!future) {
        bar.added = added;
        bar.cut = cut;
      }
      out.push_back(std::move(bar));
    }
    return out;
  }

  // The map points into stats.days, which outlives it within this call.
  std::map<std::string, const RecordStats::Day*> byDay;
  for (const auto& day : stats.days) byDay.emplace(day.day, &day);  // the first one wins
  auto weekdays = formatter("EEEEE");
  auto from = dateOf(stats.from), to = dateOf(stats.to);
  if (!from || !to) {
    diag("record: a period with a malformed range " + stats.from + " to " + stats.to);
    return out;
  }
  const size_t most = period == RecordPeriod::week ? kWeekBars : kMonthBars;
  auto cal = calendar();
  if (!cal) return out;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(*from, status);
  for (int64_t id = 0;; ++id) {
    // The status is carried through the loop, so a failed step to the next day at the bottom is
    // caught here.
    UDate d = cal->getTime(status);
    if (U_FAILURE(status)) {
      diag("record: no date after " + (out.empty() ? stats.from : out.back().key));
      break;
    }
    // Both ends are at noon UTC, so the last day is included and a range from a day to itself
    // gives one bar. Testing this before the limit lets a range of exactly the allowed length end
    // without a message.
    if (d > *to) break;
    if (out.size() == most) {
      diag("record: the " + std::string(to_string(period)) + " from " + stats.from + " to " +
           stats.to + " has more days than fit; cut after " + out.back().key);
      break;
    }
    Bar bar;
    bar.id = id;
    bar.key = key(d);
    const bool future = stats.today < bar.key;
    if (period == RecordPeriod::week) {
      if (weekdays) {
        icu::UnicodeString text;
        weekdays->format(d, text);
        text.toUTF8String(bar.label);
      }
    } else {
      // The bare day of the month; the chart decides which of these labels to show.
      bar.label = std::to_string(cal->get(UCAL_DATE, status));
    }
    if (!future) {
      auto found = byDay.find(bar.key);
      bar.added = found == byDay.end() ? 0 : found->second->added;
      bar.cut = found == byDay.end() ? 0 : found->second->cut;
    }
    bar.today = bar.key == stats.today;
    out.push_back(std::move(bar));
    cal->add(UCAL_DATE, 1, status);
  }
  return out;
}

std::string rangeText(RecordPeriod period, const RecordStats& stats) {
  const UDate f = date(stats.from), t = date(stats.to);
  switch (period) {
    case RecordPeriod::month:
      return format(f, "yMMMM");
    case RecordPeriod::year:
      return format(f, "y");
    case RecordPeriod::week:
      break;
  }
  // In English, a week inside one month reads "June 3 – 9" and one across two reads "June 28 –
  // July 4". If either date's fields cannot be read, the longer form is used.
  auto ff = fields(f), tf = fields(t);
  const bool sameMonth = ff && tf && ff->year == tf->year && ff->month == tf->month;
  std::string text = format(f, "MMMMd") + " \u2013 " + format(t, sameMonth ? "d" : "MMMMd");
  // The year is put in front only when the week starts in another year than today's.
  if (stats.from.substr(0, 4) != stats.today.substr(0, 4))
    text = format(f, "y") + " \u00b7 " + text;
  return text;
}

int64_t daysSoFar(const RecordStats& stats) {
  // A running period ends today and a past one at its own end. From 2024-05-13 to 2024-05-19 with
  // today 2024-05-15, the difference is 2 days and the result 3, as both ends count.
  const std::string& end = std::min(stats.today, stats.to);
  if (end < stats.from) return 0;
  const double days = std::round((date(end) - date(stats.from)) / kDayMs);
  // Written as a negation so that NaN fails too; converting such values to an integer would be
  // undefined.
  if (!(days >= -9.0e18 && days <= 9.0e18)) return 0;
  return saturatingAdd(static_cast<int64_t>(days), 1);
}

// Takes the first step not below n, so 320 gives 500 and zero or less gives 100. Past the table it
// rounds up to a multiple of 50000: 120000 gives 150000.
int64_t nice(int64_t n) {
  static constexpr int64_t steps[] = {100,  250,  500,   1000,  1500,  2000,  2500,
                                      5000, 7500, 10000, 15000, 20000, 25000, 50000};
  for (int64_t step : steps)
    if (n <= step) return step;
  // Dividing first avoids the overflow that adding 49999 to a huge n would cause.
  const int64_t units = n / 50000 + (n % 50000 ? 1 : 0);
  if (units > std::numeric_limits<int64_t>::max() / 50000)
    return std::numeric_limits<int64_t>::max();
  return units * 50000;
}

std::string time(int64_t seconds) {
  const double minutes = std::round(static_cast<double>(seconds) / 60.0);
  // The range is checked before the cast, because a double outside int64_t has no defined
  // conversion.
  const int64_t m = minutes >= 9.0e18    ? std::numeric_limits<int64_t>::max() / 2
                    : minutes <= -9.0e18 ? 0
                                         : static_cast<int64_t>(minutes);
  // Tested after rounding, so 3570 seconds, 59.5 minutes, becomes 1 hour and 0 minutes instead of
  // 60 minutes.
  if (m < 60) return t("record.time_m", {{"m", std::to_string(m)}});
  return t("record.time_hm", {{"h", number(m / 60)}, {"m", std::to_string(m % 60)}});
}

std::string zoneName(std::string_view id) {
  const icu::UnicodeString given =
      icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())));
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(given));
  icu::UnicodeString found;
  if (zone) zone->getID(found);
  // ICU answers an id it does not know with the zone "Etc/Unknown" instead of null, so the name
  // has to be compared; the given id is then shown as it is.
  if (!zone || found == icu::UnicodeString("Etc/Unknown")) return std::string(id);
  icu::UnicodeString name;
  zone->getDisplayName(false, icu::TimeZone::LONG_GENERIC, interfaceLocale(), name);
  if (name.isEmpty()) return std::string(id);
  std::string out;
  name.toUTF8String(out);
  return out;
}

}  // namespace tvn::RecordDates
