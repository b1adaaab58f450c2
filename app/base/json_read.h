// Reading values out of JSON that came from outside (the page, the service, files): every
// reader gives nothing for an absent key or a value of another kind, never throws, and an
// integer is read by one rule everywhere. Writing JSON needs nothing of ours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tvn {

using Json = nlohmann::json;

namespace json {

// The member under key; null when `object` is not an object or has no such member.
const Json* member(const Json& object, std::string_view key);
// The member under key when it is an object.
const Json* object(const Json& object, std::string_view key);
std::optional<std::string> text(const Json& object, std::string_view key);
std::optional<bool> flag(const Json& object, std::string_view key);

// The one integer rule: numbers are cut toward zero and held to the signed 64-bit range
// (a larger value reads as the largest); true and false read as 1 and 0; NaN, infinities
// and everything else read as nothing.
std::optional<int64_t> integer(const Json& value);
std::optional<int64_t> integer(const Json& object, std::string_view key);

// Identifiers, clocks and sequence numbers must not be rounded or clamped into another
// valid-looking value: only a whole number in the signed 64-bit range reads as one.
std::optional<int64_t> exactInteger(const Json& value);
std::optional<int64_t> exactInteger(const Json& object, std::string_view key);

}  // namespace json
}  // namespace tvn
