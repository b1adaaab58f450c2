// The calendar of the writing statistics: day keys to dates and back, the bars of a week, a
// month or a year, the period's heading, the days so far, the chart's axis maximum, writing
// time and zone names. Every calculation runs in one fixed calendar, Gregorian in UTC with
// weeks from Monday, and a day key stands for noon UTC of its day, so a key always shows as
// its own day whatever the device's zone. The service counts the days; this only lays them out.
#pragma once

#include <unicode/datefmt.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/record_stats.h"

namespace tvn {

namespace RecordDates {

// One bar of the chart.
struct Bar {
  int64_t id = 0;                // 0, 1, 2 ... for the days of a week or month; 1 to 12 for months
  std::string label;             // under the bar
  std::optional<int64_t> added;  // nothing for a day or month after today
  std::optional<int64_t> cut;
  bool today = false;
  std::string key;  // the bar's day key, or "yyyy-MM" for a month
  bool operator==(const Bar&) const = default;
};

// Most bars a period can have; a longer range from the service is cut.
inline constexpr size_t kWeekBars = 7;
inline constexpr size_t kMonthBars = 31;

// The day key of a moment (milliseconds since 1970).
std::string key(UDate date);
// Noon UTC of a key's day (pieces between hyphens, leniently: month 13 is next January), or
// nothing when the key is not three numbers or gives no date.
std::optional<UDate> dateOf(std::string_view key);
// The same, the current moment for a malformed key.
UDate date(std::string_view key);
// A new formatter for a date-format skeleton ("yMMMMd") in the interface language, in UTC.
// Null when the language has none.
std::unique_ptr<icu::DateFormat> formatter(std::string_view skeleton);
// A date written with a skeleton; empty when it cannot be.
std::string format(UDate date, std::string_view skeleton);

std::vector<Bar> bars(RecordPeriod period, const RecordStats& stats);
std::string rangeText(RecordPeriod period, const RecordStats& stats);
int64_t daysSoFar(const RecordStats& stats);
// The axis maximum for the largest bar value.
int64_t nice(int64_t largest);
// Seconds of writing as text ("25 min", "1 h 30 min").
std::string time(int64_t seconds);
// A zone's generic name in the interface language ("Central European Time"), or the
// identifier itself when the zone or its name is unknown.
std::string zoneName(std::string_view id);

}  // namespace RecordDates

}  // namespace tvn
