/*
 * Typed lookups that all go through member(), so a non-object, an absent key and a value of the
 * wrong kind end alike in null or nullopt. The keyed integer readers delegate to the single-value
 * ones, and exactInteger() turns away what integer() would round or clamp before letting it
 * convert.
 */
#include "base/json_read.h"

#include <cmath>
#include <limits>

namespace tvn::json {

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  // Points into the caller's JSON, so it must not outlive that value or a change to it.
  return it == object.end() ? nullptr : &*it;
}

const Json* object(const Json& value, std::string_view key) {
  const Json* found = member(value, key);
  return found && found->is_object() ? found : nullptr;
}

std::optional<std::string> text(const Json& object, std::string_view key) {
  const Json* found = member(object, key);
  if (!found || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<bool> flag(const Json& object, std::string_view key) {
  const Json* found = member(object, key);
  if (!found || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

std::optional<int64_t> integer(const Json& value) {
  constexpr auto kMax = std::numeric_limits<int64_t>::max();
  constexpr auto kMin = std::numeric_limits<int64_t>::min();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // Must precede the signed test, which also accepts unsigned values and would wrap those above
  // the signed maximum.
  if (value.is_number_unsigned()) {
    auto n = value.get<uint64_t>();
    return n > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(n);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    d = std::trunc(d);
    // 2^63 is exactly representable as a double and already out of range.
    if (d >= 9223372036854775808.0) return kMax;
    // -2^63 itself fits, so only values below it are clamped.
    if (d < -9223372036854775808.0) return kMin;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::optional<int64_t> integer(const Json& object, std::string_view key) {
  const Json* found = member(object, key);
  return found ? integer(*found) : std::nullopt;
}

std::optional<int64_t> exactInteger(const Json& value) {
  if (value.is_boolean() || !value.is_number()) return std::nullopt;
  // Without this, 9223372036854775808 would come back from integer() as 9223372036854775807.
  if (value.is_number_unsigned() &&
      value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return std::nullopt;
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 3.0 passes and reads as 3, while 3.5 differs from its truncation and is refused.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= 9223372036854775808.0 ||
        d < -9223372036854775808.0)
      return std::nullopt;
  }
  return integer(value);
}

std::optional<int64_t> exactInteger(const Json& object, std::string_view key) {
  const Json* found = member(object, key);
  return found ? exactInteger(*found) : std::nullopt;
}

}  // namespace tvn::json
