/*
 * Pins how loosely typed JSON values become int64_t: a lenient reading that truncates and clamps,
 * an exact one that refuses instead, and member lookups that answer nothing for a wrong kind. The
 * two conversion tests walk tables of value and expected result.
 */
#include "base/json_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace tvn {
namespace {

// A double cannot hold this bound: kMax is 2^63 - 1 and the nearest double is 2^63, the
// 9223372036854775808.0 tried below.
constexpr auto kMax = std::numeric_limits<int64_t>::max();
constexpr auto kMin = std::numeric_limits<int64_t>::min();

// The fraction is cut toward zero, so -2.9 gives -2 and not -3. Infinity gives nothing, although
// the finite 1e300 is clamped to kMax.
TEST(JsonRead, IntegerOfAJsonValue) {
  const std::vector<std::pair<Json, std::optional<int64_t>>> cases{
      {Json(3), 3},
      {Json(-2.9), -2},
      {Json(true), 1},
      {Json(false), 0},
      {Json("7"), std::nullopt},
      {Json(nullptr), std::nullopt},
      {Json::array(), std::nullopt},
      {Json(4.0e18), 4000000000000000000},
      // Held to the signed range rather than wrapped or dropped.
      {Json(std::numeric_limits<uint64_t>::max()), kMax},
      {Json(1e300), kMax},
      {Json(-1e300), kMin},
      {Json(9223372036854775808.0), kMax},
      {Json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
      {Json(std::numeric_limits<double>::infinity()), std::nullopt},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(json::integer(value), expected) << value;
}

// Values the lenient reader converts, such as true to 1 or 1.5 to 1, give nothing here; 3.0 passes
// because it has no fraction to lose.
TEST(JsonRead, ExactIntegersRefuseWhatWouldBeRoundedOrClamped) {
  const std::vector<std::pair<Json, std::optional<int64_t>>> cases{
      {Json(9007199254740993), 9007199254740993},  // 2^53 + 1 survives as an integer
      {Json(3.0), 3},
      {Json(1.5), std::nullopt},
      {Json(true), std::nullopt},
      {Json(std::numeric_limits<uint64_t>::max()), std::nullopt},
      {Json(1e300), std::nullopt},
      {Json(kMin), kMin},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(json::exactInteger(value), expected) << value;
}

TEST(JsonRead, MembersOfTheRightKindOnly) {
  const Json object = Json::parse(R"({"t": "x", "n": 2, "b": true, "o": {"k": 1}, "a": []})");
  EXPECT_EQ(json::text(object, "t"), "x");
  EXPECT_EQ(json::text(object, "n"), std::nullopt);
  EXPECT_EQ(json::flag(object, "b"), true);
  EXPECT_EQ(json::flag(object, "n"), std::nullopt);
  EXPECT_EQ(json::integer(object, "n"), 2);
  EXPECT_EQ(json::integer(object, "missing"), std::nullopt);
  ASSERT_NE(json::object(object, "o"), nullptr);
  // An empty array does not pass for an object.
  EXPECT_EQ(json::object(object, "a"), nullptr);
  // Not an object at all: every reader gives nothing and none throws.
  for (const Json& other : {Json::array({1}), Json("s"), Json(nullptr)}) {
    EXPECT_EQ(json::member(other, "t"), nullptr);
    EXPECT_EQ(json::text(other, "t"), std::nullopt);
    EXPECT_EQ(json::integer(other, "t"), std::nullopt);
  }
}

}  // namespace
}  // namespace tvn
