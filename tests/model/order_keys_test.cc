#include "model/order_keys.h"

#include <gtest/gtest.h>

#include <limits>

#include "model/write_clock.h"

namespace tvn {
namespace {

using Key = std::optional<int64_t>;
constexpr int64_t kMinute = WriteClock::kMinute;
constexpr int64_t kSecond = WriteClock::kSecond;
constexpr int64_t kNow = 1'700'000'000'000LL * 4096;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct BetweenCase {
  Key first, second;  // above and below, or prev and next
  int64_t now;
  Key expected;
};

TEST(PinOrder, BetweenPlacesADraftAmongItsPinnedNeighbours) {
  const BetweenCase cases[] = {
      {{}, {}, kNow, kNow},
      // only a draft below: newer than it and than every older clock
      {{}, kNow + 10, kNow, kNow + 11},
      {{}, kNow, kNow, kNow + 1},
      {{}, kNow - 10, kNow, kNow},
      {{}, kMax, kNow, {}},
      // only a draft above: a minute of clock under it, while keys stay positive
      {kMinute, {}, kNow, {}},
      {kMinute + 1, {}, kNow, 1},
      {kNow, {}, kNow, kNow - kMinute},
      // both: the midpoint, rounded down, when they are at least 2 apart
      {100, 99, kNow, {}},
      {100, 98, kNow, 99},
      {105, 100, kNow, 102},
      {100, 100, kNow, {}},
      {90, 100, kNow, {}},
      {kMax, -kMax, kNow, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PinOrder::between(c.first, c.second, c.now), c.expected)
        << "above " << c.first.value_or(-1) << " below " << c.second.value_or(-1);
  }
}

TEST(FolderOrder, BetweenPlacesAnItemAmongItsNeighbours) {
  const BetweenCase cases[] = {
      {{}, {}, kNow, kNow},
      // only an item before: at the end, newer than it
      {kNow + 10, {}, kNow, kNow + 11},
      {kNow, {}, kNow, kNow + 1},
      {kNow - 10, {}, kNow, kNow},
      // only an item after: a minute of clock before it
      {{}, kMinute, kNow, {}},
      {{}, kMinute + 1, kNow, 1},
      {{}, kNow, kNow, kNow - kMinute},
      // both
      {99, 100, kNow, {}},
      {98, 100, kNow, 99},
      {100, 105, kNow, 102},
      {100, 90, kNow, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOrder::between(c.first, c.second, c.now), c.expected)
        << "prev " << c.first.value_or(-1) << " next " << c.second.value_or(-1);
  }
}

TEST(OrderKeys, RenumberingStepsOneSecondOfClockNeverBelowOne) {
  using Keys = std::vector<int64_t>;
  EXPECT_EQ(PinOrder::renumbered(0, kNow), Keys{});
  EXPECT_EQ(FolderOrder::renumbered(0, kNow), Keys{});
  EXPECT_EQ(PinOrder::renumbered(3, kNow), (Keys{kNow, kNow - kSecond, kNow - 2 * kSecond}));
  EXPECT_EQ(FolderOrder::renumbered(3, kNow), (Keys{kNow - 2 * kSecond, kNow - kSecond, kNow}));
  // Near the start of time keys bottom out at 1 instead of going to 0 or below.
  EXPECT_EQ(PinOrder::renumbered(4, kSecond + 1), (Keys{kSecond + 1, 1, 1, 1}));
  EXPECT_EQ(FolderOrder::renumbered(3, kSecond + 2), (Keys{1, 2, kSecond + 2}));
}

TEST(OrderKeys, RenumberedKeysLeaveRoomBetweenNeighbours) {
  auto pinned = PinOrder::renumbered(5, kNow);
  for (size_t i = 0; i + 1 < pinned.size(); ++i) {
    auto key = PinOrder::between(pinned[i], pinned[i + 1], kNow);
    ASSERT_TRUE(key);
    EXPECT_LT(pinned[i + 1], *key);
    EXPECT_LT(*key, pinned[i]);
  }
}

}  // namespace
}  // namespace tvn
