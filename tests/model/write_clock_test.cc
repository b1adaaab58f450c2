/*
 * Checks a clock counting milliseconds since 1970 times 4096, which steps up by one when the time
 * has not passed its last value. The rule is tested alone through after(), then through next(),
 * which remembers the last value, with given times and with the system's.
 */
#include "model/write_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tvn {
namespace {

constexpr double kT = 1'700'000'000.123;  // seconds since 1970
constexpr int64_t kClockAtT = 1'700'000'000'123LL * 4096;

TEST(WriteClock, TakesTheLargerOfTheTimeAndTheLastClockPlusOne) {
  struct Case {
    int64_t last;
    double now;
    int64_t expected;
  };
  // In the fifth row 123 + 1.5 ms truncates to 124, a whole 4096 above kClockAtT.
  const Case cases[] = {
      {0, kT, kClockAtT},
      {kClockAtT, kT, kClockAtT + 1},                  // same millisecond
      {kClockAtT + 5, kT + 0.0004, kClockAtT + 6},     // still within it
      {kClockAtT + 5, kT - 60, kClockAtT + 6},         // the system time went back
      {kClockAtT + 5, kT + 0.0015, kClockAtT + 4096},  // the next millisecond
      {0, 0.0009, 1},                                  // milliseconds are truncated
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteClock::after(c.last, c.now), c.expected) << c.last << " at " << c.now;
  }
}

TEST(WriteClock, EveryClockIsLargerThanTheOneBefore) {
  WriteClock clock;
  EXPECT_EQ(clock.next(kT), kClockAtT);
  EXPECT_EQ(clock.next(kT), kClockAtT + 1);
  EXPECT_EQ(clock.next(kT - 3600), kClockAtT + 2);
  EXPECT_EQ(clock.last(), kClockAtT + 2);

  WriteClock live;
  // Read before the first call, to give it a lower bound.
  auto before =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  int64_t previous = live.next();
  EXPECT_GE(previous, WriteClock::after(0, before));
  // Calls this quick can share a millisecond, where the plus one must keep them apart.
  for (int i = 0; i < 10000; ++i) {
    int64_t next = live.next();
    ASSERT_GT(next, previous);
    previous = next;
  }
}

}  // namespace
}  // namespace tvn
