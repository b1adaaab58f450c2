/*
 * Reads a statistics reply into plain fields, tolerating missing or mistyped values. Lookups go
 * through member(), which gives a null value for an absent key or a non-object, and the typed
 * readers turn that null into a default. Counts pass through number() and then a clamp, while
 * offset takes number() alone because earlier periods are negative.
 */
#include "model/record_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/statistics.h"

namespace tvn {
namespace {

using Json = nlohmann::json;

const Json& member(const Json& object, const char* key) {
  // Static because a reference to it is returned; a local null would dangle.
  static const Json none;
  if (!object.is_object()) return none;
  auto found = object.find(key);
  return found == object.end() ? none : *found;
}

// Text less its NUL bytes, which no title or sentence of ours holds.
std::string text(const Json& object, const char* key, std::string fallback = {}) {
  const Json& value = member(object, key);
  std::string found = value.is_string() ? value.get<std::string>() : fallback;
  std::erase(found, '\0');
  return found;
}

bool flag(const Json& object, const char* key) {
  const Json& value = member(object, key);
  // The type is tested first since get<bool>() throws on other types; 1 or "true" therefore reads
  // as false.
  return value.is_boolean() && value.get<bool>();
}

int64_t numberAt(const Json& object, const char* key) {
  return RecordStats::number(member(object, key));
}

int64_t countAt(const Json& object, const char* key) {
  // For example, -5 becomes 0 and 2000000000000 becomes 999999999999.
  return std::clamp<int64_t>(numberAt(object, key), 0, RecordStats::kMaxCount);
}

// An array all of whose elements are objects; anything else counts as missing.
const Json* objects(const Json& object, const char* key) {
  const Json& value = member(object, key);
  if (!value.is_array()) return nullptr;
  // One element of another type rejects the whole list, while an empty array passes. The returned
  // pointer is into the reply and lives no longer than it.
  for (const Json& element : value)
    if (!element.is_object()) return nullptr;
  return &value;
}

}  // namespace

std::string_view to_string(RecordPeriod period) {
  switch (period) {
    case RecordPeriod::week:
      return "week";
    case RecordPeriod::month:
      return "month";
    case RecordPeriod::year:
      return "year";
  }
  // Reached only by a value outside the enumerators.
  return "week";
}

std::optional<RecordPeriod> parseRecordPeriod(std::string_view text) {
  for (RecordPeriod period : kRecordPeriods)
    if (to_string(period) == text) return period;
  return std::nullopt;
}

int64_t RecordStats::number(const Json& value) {
  // The library's is_number_integer() is also true for unsigned values, so those are excluded here
  // and range-checked below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    const uint64_t n = value.get<uint64_t>();
    return n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(n);
  }
  if (!value.is_number_float()) return 0;
  const double d = std::trunc(value.get<double>());
  // NaN would fail both range comparisons and reach the cast, which is undefined for it.
  if (std::isnan(d)) return 0;
  // 2^63 is the first double past the range; the lowest value is exactly representable.
  if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  // The bounds are handled before the cast because converting a double outside the range is
  // undefined; -2.7 arrives here truncated to -2 and is cast.
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

RecordStats::RecordStats(const Json& reply) : RecordStats(reply, {}) {}

RecordStats::RecordStats(const Json& reply, const std::string& localToday) {
  ready = flag(reply, "ready");
  from = text(reply, "from");
  to = text(reply, "to");
  const Json& todayValue = member(reply, "today");
  // A string in the reply wins, even an empty one; then localToday, then the clock's day.
  today = todayValue.is_string() ? todayValue.get<std::string>()
          : localToday.empty()   ? Statistics::dayString(Statistics::now())
                                 : localToday;
  zone = text(reply, "zone");
  period = text(reply, "period");
  offset = numberAt(reply, "offset");
  if (const Json* list = objects(reply, "days")) {
    for (const Json& d : *list)
      days.push_back(
          {text(d, "day"), countAt(d, "added"), countAt(d, "cut"), countAt(d, "seconds")});
  }
  // When totals is missing this is null, and each count below becomes 0.
  const Json& totals = member(reply, "totals");
  added = countAt(totals, "added");
  cut = countAt(totals, "cut");
  seconds = countAt(totals, "seconds");
  daysWritten = countAt(totals, "days");
  if (const Json* list = objects(reply, "top")) {
    for (const Json& d : *list)
      top.push_back({text(d, "uid"), text(d, "title"), text(d, "first"), flag(d, "gone"),
                     flag(d, "trashed"), countAt(d, "added"), countAt(d, "cut")});
  }
  const Json& pencil = member(reply, "pencil");
  edits = countAt(pencil, "edits");
  kept = countAt(pencil, "kept");
  reviews = countAt(pencil, "reviews");
  const Json& life = member(reply, "lifetime");
  lifetime = countAt(life, "added");
  // Left unset unless it is a string, so an absent date stays distinct from an empty one.
  if (const Json& s = member(life, "since"); s.is_string()) since = s.get<std::string>();
}

}  // namespace tvn
