/*
 * Translates and formats interface text from a single state object that belongs to the process.
 * The first access builds it for the preferred language, use() swaps in another and reset() drops
 * it, so the following access builds it afresh. The ICU formatters inside it are made when first
 * needed. Text goes from the table through the plural choice to the placeholders, while when()
 * decides between a fixed phrase, a relative time and a date. There is no lock, so calls must not
 * overlap between threads.
 */
#include "model/l10n.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/app_info.h"
#include "model/app_language.h"

namespace tvn {
namespace {

// Whatever depends on the language sits in one object, so replacing it also discards the
// formatters built for the previous locale.
struct State {
  std::string locale;
  std::string raw;
  L10n::Table dict;
  icu::Locale icu;
  // Made on first use and kept: making them costs far more than using them.
  std::optional<icu::number::LocalizedNumberFormatter> numbers;
  std::unique_ptr<icu::SimpleDateFormat> shortDate, longDate;
  std::unique_ptr<icu::RelativeDateTimeFormatter> relative;
  std::unique_ptr<icu::Calendar> calendar;
};

std::string readTable(std::string_view locale) {
  auto path = AppInfo::resourceDir() / "i18n" / (std::string(locale) + ".json");
  std::ifstream in(path, std::ios::binary);
  if (!in) return "{}";
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return "{}";
  return bytes.str();
}

// Parsing runs without exceptions: malformed input gives a discarded value, which is no object,
// and so ends as an empty table. Lookups then fail and t() shows the keys.
L10n::Table parseTable(const std::string& raw) {
  L10n::Table table;
  auto parsed = nlohmann::json::parse(raw, nullptr, false);
  if (!parsed.is_object()) return table;
  for (const auto& [key, value] : parsed.items()) {
    if (value.is_string()) table.emplace(key, value.get<std::string>());
  }
  return table;
}

std::unique_ptr<State> makeState(std::string_view locale, std::optional<std::string> raw) {
  auto state = std::make_unique<State>();
  state->locale = locale;
  state->raw = raw ? std::move(*raw) : readTable(locale);
  state->dict = parseTable(state->raw);
  // Chinese tables are written in simplified characters, as used in mainland China.
  state->icu = icu::Locale(locale == "zh" ? "zh_CN" : std::string(locale).c_str());
  return state;
}

// Returns the holder itself, not the state, so that use() and reset() can replace it. It is null
// before first use and after reset().
std::unique_ptr<State>& current() {
  static std::unique_ptr<State> state;
  return state;
}

State& state() {
  auto& s = current();
  if (!s) s = makeState(AppLanguage::code(AppLanguage::preferred()).value_or("en"), {});
  return *s;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// ICU counts in milliseconds: 1.5 seconds become 1500.
UDate toUDate(double moment) {
  return moment * 1000.0;
}

// The skeleton only names the wanted fields; the generator puts them in the locale's order with
// its punctuation, so "MMMd" gives "Jan 5" in American English. Null on any ICU failure.
std::unique_ptr<icu::SimpleDateFormat> dateFormat(const icu::Locale& locale, const char* skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return nullptr;
  auto pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
  if (U_FAILURE(status)) return nullptr;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
  if (U_FAILURE(status)) return nullptr;
  return format;
}

// The format parameter is one of the slots in State and is filled here once. A failure leaves it
// null, so this call returns empty text and the next one tries again.
std::string formatDate(std::unique_ptr<icu::SimpleDateFormat>& format, const char* skeleton,
                       double moment) {
  if (!format) format = dateFormat(state().icu, skeleton);
  if (!format) return {};
  icu::UnicodeString text;
  format->format(toUDate(moment), text);
  return utf8(text);
}

// The calendar works in the default time zone, so around New Year the result is the year on the
// user's clock, not the one in UTC.
std::optional<int32_t> yearOf(double moment) {
  auto& s = state();
  UErrorCode status = U_ZERO_ERROR;
  if (!s.calendar) {
    s.calendar.reset(icu::Calendar::createInstance(s.icu, status));
    if (U_FAILURE(status)) {
      s.calendar.reset();
      return std::nullopt;
    }
  }
  s.calendar->setTime(toUDate(moment), status);
  int32_t year = s.calendar->get(UCAL_EXTENDED_YEAR, status);
  if (U_FAILURE(status)) return std::nullopt;
  return year;
}

// The text between "{" and "}" at text[open], when it names a placeholder.
std::optional<std::string_view> placeholderAt(std::string_view text, size_t open) {
  auto close = text.find('}', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(open + 1, close - open - 1);
}

// A brace that starts no known placeholder is copied alone and the scan resumes right behind it.
// With a value for "name", "{x{name}" therefore keeps "{x" and still replaces "{name}": the first
// try looks for "x{name" and finds nothing. A hit skips the name and its two braces, 6 characters
// for "{name}".
std::string substitute(std::string_view text, const Placeholders& values) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      if (auto name = placeholderAt(text, i)) {
        auto value = values.find(*name);
        if (value != values.end()) {
          out += value->second;
          i += name->size() + 2;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

// The pointer leads into the table and is valid only until the state is replaced or reset.
const std::string* lookup(const L10n::Table& table, std::string_view key) {
  auto found = table.find(key);
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace

std::string t(std::string_view key, const Placeholders& values, std::optional<int64_t> count) {
  const auto& table = L10n::dict();
  const std::string* text = nullptr;
  if (count) {
    // Chinese and Japanese have one form for every number.
    bool one = *count == 1 && L10n::locale() != "zh" && L10n::locale() != "ja";
    std::string plural(key);
    text = lookup(table, plural + (one ? ".one" : ".other"));
    if (!text) text = lookup(table, plural + ".other");
  }
  if (!text) text = lookup(table, key);
  std::string_view chosen = text ? std::string_view(*text) : key;
  // A "count" from the caller wins over the formatted number, and without one to add the map need
  // not be copied.
  if (!count || values.contains("count")) return substitute(chosen, values);
  Placeholders withCount = values;
  withCount.emplace("count", L10n::number(*count));
  return substitute(chosen, withCount);
}

const std::string& L10n::locale() {
  return state().locale;
}
const std::string& L10n::raw() {
  return state().raw;
}
const L10n::Table& L10n::dict() {
  return state().dict;
}

std::string L10n::number(int64_t n) {
  auto& s = state();
  if (!s.numbers) s.numbers = icu::number::NumberFormatter::withLocale(s.icu);
  UErrorCode status = U_ZERO_ERROR;
  auto text = s.numbers->formatInt(n, status);
  std::string out;
  if (U_SUCCESS(status)) out = utf8(text.toString(status));
  // The status is tested again because toString() can fail after formatInt() succeeded.
  if (U_FAILURE(status) || out.empty()) return std::to_string(n);
  return out;
}

std::string L10n::shortDate(double moment) {
  return formatDate(state().shortDate, "MMMd", moment);
}

std::string L10n::longDate(double moment) {
  return formatDate(state().longDate, "yMMMd", moment);
}

std::string L10n::relative(double moment, double now) {
  auto& s = state();
  if (!s.relative) {
    UErrorCode status = U_ZERO_ERROR;
    s.relative = std::make_unique<icu::RelativeDateTimeFormatter>(
        s.icu, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    // A formatter whose construction failed must not stay cached; with the slot empty, the next
    // call tries again.
    if (U_FAILURE(status)) s.relative.reset();
  }
  if (!s.relative) return {};
  // The largest whole unit that fits, as the desktop's own "5 min. ago" reads.
  double d = now - moment;
  double ago = std::abs(d);
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  double amount = std::floor(ago);
  if (ago >= 86400) {
    unit = UDAT_REL_UNIT_DAY, amount = std::floor(ago / 86400);
  } else if (ago >= 3600) {
    unit = UDAT_REL_UNIT_HOUR, amount = std::floor(ago / 3600);
  } else if (ago >= 60) {
    unit = UDAT_REL_UNIT_MINUTE, amount = std::floor(ago / 60);
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text;
  // ICU reads a negative amount as the past. A moment 300 seconds before now gives d = 300 and 5
  // minutes, passed as -5; one 300 seconds ahead is passed as 5 and reads as future. formatNumeric
  // keeps the number where format() may choose a word such as "yesterday".
  s.relative->formatNumeric(d > 0 ? -amount : amount, unit, text, status);
  if (U_FAILURE(status)) return {};
  return utf8(text);
}

std::string L10n::when(double moment, double now) {
  double d = now - moment;
  // Moments ahead of now give a negative d and also land here, so a clock slightly off shows no
  // future time.
  if (d < 45) return t("app.time.just_now");
  // 172800 seconds are two days: 100000 seconds still read as one day ago, and from 172800 on a
  // date is shown.
  if (d < 172800) return relative(moment, now);
  auto year = yearOf(moment);
  // The first test matters because two failed lookups would compare equal. With the year unknown,
  // the date that spells it out is used.
  if (year && year == yearOf(now)) return shortDate(moment);
  return longDate(moment);
}

std::string L10n::when(double moment) {
  return when(moment, static_cast<double>(icu::Calendar::getNow()) / 1000.0);
}

void L10n::use(std::string_view locale, std::optional<std::string> raw) {
  // The new state is complete before it replaces the old one.
  current() = makeState(locale, std::move(raw));
}

void L10n::reset() {
  current().reset();
}

}  // namespace tvn
