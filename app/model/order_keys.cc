#include "model/order_keys.h"

#include <algorithm>
#include <limits>

#include "model/write_clock.h"

namespace tvn {
namespace {

// Real keys stay far from the 64-bit limits; these guards only keep the arithmetic defined
// for keys that did not come from clocks.

// Placing past the newest neighbour: the clock, or one more than the neighbour.
std::optional<int64_t> newest(int64_t neighbour, int64_t now) {
  if (neighbour < now) return now;
  if (neighbour == std::numeric_limits<int64_t>::max()) return std::nullopt;
  return neighbour + 1;
}

// Placing past the oldest neighbour: a minute of clock below it, while keys stay positive.
std::optional<int64_t> oldest(int64_t neighbour) {
  if (neighbour > WriteClock::kMinute) return neighbour - WriteClock::kMinute;
  return std::nullopt;
}

// The midpoint of low and high, rounded down; nothing when they are less than 2 apart.
std::optional<int64_t> midpoint(int64_t low, int64_t high) {
  if (high <= low) return std::nullopt;
  uint64_t gap = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
  if (gap < 2) return std::nullopt;
  return low + static_cast<int64_t>(gap / 2);
}

// now minus steps seconds of clock, never below 1.
int64_t stepsBack(int64_t now, int64_t steps) {
  int64_t back = 0, key = 0;
  if (__builtin_mul_overflow(steps, WriteClock::kSecond, &back) ||
      __builtin_sub_overflow(now, back, &key) || key < 2) {
    return 1;
  }
  return key;
}

}  // namespace

// The two orders mirror each other: the draft above a pinned one plays the part of the
// next item of an ascending list, and the pinned list is an ascending one read backwards.

std::optional<int64_t> PinOrder::between(std::optional<int64_t> above, std::optional<int64_t> below,
                                         int64_t now) {
  return FolderOrder::between(below, above, now);
}

std::vector<int64_t> PinOrder::renumbered(int64_t count, int64_t now) {
  auto keys = FolderOrder::renumbered(count, now);
  std::reverse(keys.begin(), keys.end());
  return keys;
}

std::optional<int64_t> FolderOrder::between(std::optional<int64_t> prev,
                                            std::optional<int64_t> next, int64_t now) {
  if (prev && next) return midpoint(*prev, *next);
  if (next) return oldest(*next);
  if (prev) return newest(*prev, now);
  return now;
}

std::vector<int64_t> FolderOrder::renumbered(int64_t count, int64_t now) {
  std::vector<int64_t> keys;
  for (int64_t i = 0; i < count; ++i) keys.push_back(stepsBack(now, count - 1 - i));
  return keys;
}

}  // namespace tvn
