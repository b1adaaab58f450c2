#include "base/timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

namespace tvn {
namespace {

TEST(Timing, EachLabelIsPrintedOnceInWholeMilliseconds) {
  // Labels of their own: marks are process-wide and other tests may write the real ones.
  testing::internal::CaptureStdout();
  Timing::mark("test.first");
  Timing::mark("test.first");
  Timing::mark("test.second");
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_TRUE(std::regex_match(out, std::regex("\\[tvn-timing\\] test\\.first \\d+ ms\n"
                                               "\\[tvn-timing\\] test\\.second \\d+ ms\n")))
      << out;
  std::vector<std::pair<std::string, double>> ours;
  for (const auto& mark : Timing::marks()) {
    if (mark.first.starts_with("test.")) ours.push_back(mark);
  }
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours[0].first, "test.first");
  EXPECT_EQ(ours[1].first, "test.second");
  EXPECT_LE(ours[0].second, ours[1].second);
}

TEST(Timing, CountsMillisecondsFromTheProcessStart) {
  double first = Timing::elapsed();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  double second = Timing::elapsed();
  // The process started before this test ran, and the clock runs in milliseconds.
  EXPECT_GT(first, 0);
  EXPECT_GE(second - first, 45);
  EXPECT_LT(second - first, 5000);
}

TEST(Timing, ReadsTheStartTimeFromTheKernelsRecord) {
  // Fields 3 to 21 before the start time; the command name may hold spaces and ")".
  const std::string fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ";
  struct Case {
    std::string line;
    std::optional<uint64_t> ticks;
  };
  const Case cases[] = {
      {"1234 (tavrin)" + fields + "987654 4096 100 200", 987654},
      {"1234 (a) b (c))" + fields + "42 0", 42},
      {"1234 (tavrin)" + fields + "42", 42},
      {"1234 (tavrin)" + fields, std::nullopt},
      {"1234 (tavrin)" + fields + "4x2 0", std::nullopt},
      {"1234 tavrin S 1 2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Timing::startTicks(c.line), c.ticks) << c.line;
}

}  // namespace
}  // namespace tvn
