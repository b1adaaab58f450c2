// One period's writing statistics as the service sends them from GET /me/stats, read by a
// constructor that never fails: every key is optional, a value of the wrong type counts as
// missing and takes its default, and counts are held to what can be shown. Nothing here talks to
// the service (statistics.h does).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvn {

enum class RecordPeriod { week, month, year };

std::string_view to_string(RecordPeriod period);
// Exactly "week", "month" or "year"; anything else (also "Week") gives nothing.
std::optional<RecordPeriod> parseRecordPeriod(std::string_view text);
inline constexpr RecordPeriod kRecordPeriods[] = {RecordPeriod::week, RecordPeriod::month,
                                                  RecordPeriod::year};

struct RecordStats {
  struct Day {
    std::string day;  // a day key, yyyy-MM-dd
    int64_t added = 0;
    int64_t cut = 0;
    int64_t seconds = 0;
    bool operator==(const Day&) const = default;
  };
  struct Top {
    std::string uid;
    std::string title;
    std::string first;  // the first sentence, for a draft without a title
    bool gone = false;
    bool trashed = false;
    int64_t added = 0;
    int64_t cut = 0;
    bool operator==(const Top&) const = default;
  };

  RecordStats() = default;
  // Reads a reply; a missing "today" is the device's local day now.
  explicit RecordStats(const nlohmann::json& reply);
  // The same with the day to use when the reply names none.
  RecordStats(const nlohmann::json& reply, const std::string& localToday);

  bool ready = false;
  std::string from;
  std::string to;
  std::string today;
  std::string zone;
  std::string period;
  int64_t offset = 0;
  std::vector<Day> days;
  int64_t added = 0;
  int64_t cut = 0;
  int64_t seconds = 0;
  int64_t daysWritten = 0;
  std::vector<Top> top;
  int64_t edits = 0;
  int64_t kept = 0;
  int64_t reviews = 0;
  int64_t lifetime = 0;
  std::optional<std::string> since;

  // Every count (words, seconds, days, edits) is held between 0 and this, what the page can
  // show: a negative or huge figure from the service is no count, and sums of a year of days
  // stay far inside the integer range.
  static constexpr int64_t kMaxCount = 999'999'999'999;

  // A JSON number as a 64-bit integer: integers as they are, other numbers truncated toward
  // zero and held inside the integer range (NaN gives 0); anything else gives 0.
  static int64_t number(const nlohmann::json& value);
};

}  // namespace tvn
