// Typed reads of JSON members for request bodies. Integers are taken only when they are
// JSON integers that fit a signed 64-bit value: clocks must survive exactly, so nothing
// goes through a double.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tvn {

inline std::optional<int64_t> asInt64(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

inline std::optional<int64_t> intMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return std::nullopt;
  return asInt64(object.at(key));
}

inline std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_string()) {
    return std::nullopt;
  }
  return object.at(key).get<std::string>();
}

inline std::optional<bool> boolMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object.at(key).is_boolean()) {
    return std::nullopt;
  }
  return object.at(key).get<bool>();
}

}  // namespace tvn
