/*
 * Exercises coroutine tasks on the GLib main loop: eager start, resumption by timers, exceptions
 * rethrown to an awaiter or logged once detached, callbacks awaited as values, and a time limit on
 * work. The small coroutines report through references to the tests' locals, so those must outlive
 * them.
 */
#include "base/task.h"

#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <string>
#include <vector>

namespace tvn {
namespace {

// Returns nothing on a timeout, so callers check the outcome themselves. The five-second deadline
// is read only between turns of the loop, as iteration(true) blocks until a source is ready.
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
  // done(1) runs before the function handed over has returned, so an answer that early must be
  // kept. With 42 from the timer the sum is 43.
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
    // The call returns at the first sleep; the exception comes out of the co_await after the timer
    // fires.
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
  // The flag is a parameter, not a capture: the lambda is a temporary that dies with this
  // statement while its coroutine runs on.
  [](bool& flag) -> Task<void> {
    co_await sleepFor(std::chrono::milliseconds(2));
    flag = true;
  }(finished)
                        .detach();
  fails().detach();
  runUntil([&] { return finished && !lines.empty(); });
  // Restored before the ASSERT, which may return early and leave a sink that refers to the dead
  // lines.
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
  // No loop turn follows, so the first answer itself must carry the task to its end.
  answer(7);
  answer(8);
  EXPECT_TRUE(task.done());
  EXPECT_EQ(got, 7);
}

Task<void> workFor(int milliseconds, bool& ended, bool throws = false) {
  if (milliseconds > 0) co_await sleepFor(std::chrono::milliseconds(milliseconds));
  // Set before the throw, so failed work counts as ended too.
  ended = true;
  if (throws) throw std::runtime_error("page gone");
}

// Work that is done before it is awaited, that ends in time, that fails in time, and that
// overruns (and still ends by itself afterwards). Run under ASan, this also checks that the
// timer's shared state outlives every path (GCC 12 once freed it early here).
TEST(Task, FinishesWithinTellsWhetherTheWorkEndedInTime) {
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view l) { lines.emplace_back(l); });
  const struct {
    const char* name;
    int work;
    int limit;
    bool throws;
    bool inTime;
  } cases[] = {
      {"done at once", 0, 1000, false, true},
      {"ends in time", 5, 5000, false, true},
      {"fails in time", 5, 5000, true, true},
      {"overruns", 200, 5, false, false},
  };
  for (const auto& c : cases) {
    bool ended = false;
    auto task =
        finishesWithin(workFor(c.work, ended, c.throws), std::chrono::milliseconds(c.limit));
    runUntil([&] { return task.done(); });
    ASSERT_TRUE(task.done()) << c.name;
    EXPECT_EQ(task.await_resume(), c.inTime) << c.name;
    EXPECT_EQ(ended, c.inTime) << c.name;
    // For the overrun, 200 ms of work against a limit of 5, this wait also keeps the loop-local
    // flag alive until the work has written to it.
    runUntil([&] { return ended; });
    EXPECT_TRUE(ended) << c.name << ": the work did not run to its end";
  }
  setDiagSink(previous);
  // Only the failing row logs; its error does not come out of await_resume, which still gives
  // true.
  EXPECT_EQ(lines, std::vector<std::string>{"[tvn] task failed: page gone"});
}

}  // namespace
}  // namespace tvn
