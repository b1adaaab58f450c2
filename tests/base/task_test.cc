#include "base/task.h"

#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <string>
#include <vector>

namespace tvn {
namespace {

void runUntil(const std::function<bool()>& done) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) context->iteration(true);
}

Task<int> answerLater(std::vector<std::string>& trace) {
  trace.push_back("start");
  co_await sleepFor(std::chrono::milliseconds(5));
  trace.push_back("woke");
  co_return 42;
}

Task<void> awaitBoth(std::vector<std::string>& trace, int& out) {
  int a = co_await answerLater(trace);
  int b = co_await awaitCallback<int>([](auto done) { done(1); });  // answers at once
  out = a + b;
}

TEST(Task, StartsEagerlyAndResumesFromTheMainLoop) {
  std::vector<std::string> trace;
  int out = 0;
  auto task = awaitBoth(trace, out);
  EXPECT_EQ(trace, std::vector<std::string>{"start"});  // ran up to its first wait
  runUntil([&] { return task.done(); });
  EXPECT_EQ(out, 43);
  EXPECT_EQ(trace, (std::vector<std::string>{"start", "woke"}));
}

Task<int> fails() {
  co_await sleepFor(std::chrono::milliseconds(1));
  throw std::runtime_error("boom");
}

Task<void> catches(std::string& seen) {
  try {
    co_await fails();
  } catch (const std::exception& e) {
    seen = e.what();
  }
}

TEST(Task, AwaitingRethrowsWhatTheTaskThrew) {
  std::string seen;
  auto task = catches(seen);
  runUntil([&] { return task.done(); });
  EXPECT_EQ(seen, "boom");
}

TEST(Task, DroppedTaskRunsToTheEndAndLogsItsFailure) {
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view l) { lines.emplace_back(l); });
  bool finished = false;
  [](bool& flag) -> Task<void> {
    co_await sleepFor(std::chrono::milliseconds(2));
    flag = true;
  }(finished)
                        .detach();
  fails().detach();
  runUntil([&] { return finished && !lines.empty(); });
  setDiagSink(previous);
  EXPECT_TRUE(finished);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[tvn] task failed: boom");
}

TEST(Task, SecondAnswerOfACallbackIsIgnored) {
  std::function<void(int)> answer;
  int got = 0;
  auto task = [](std::function<void(int)>& slot, int& out) -> Task<void> {
    out = co_await awaitCallback<int>([&slot](auto done) { slot = done; });
  }(answer, got);
  answer(7);
  answer(8);
  EXPECT_TRUE(task.done());
  EXPECT_EQ(got, 7);
}

}  // namespace
}  // namespace tvn
