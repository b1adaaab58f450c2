// The index file behind its worker thread: answers come back on the main loop in the order
// they were asked for, the file's SQLite work never runs on the main loop's thread, and an
// index that goes away leaves no answer behind.
#include "platform/search_index.h"

#include <gtest/gtest.h>

#include <glibmm/main.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../common/file_threads.h"
#include "../common/temp_home.h"

namespace tvn {
namespace {

using Uids = std::vector<std::string>;

// Turns the main loop until the task has finished.
template <class T>
void turnUntilDone(const Task<T>& task) {
  auto context = Glib::MainContext::get_default();
  while (!task.done()) context->iteration(true);
}

class WorkerSearchIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(home_.dataDir()); }
  std::filesystem::path file() const { return home_.dataDir() / "search-index.sqlite"; }

  testing::TempHome home_;
};

TEST_F(WorkerSearchIndexTest, AnswersOnTheMainLoopInOrderWhileTheFileIsWorkedOnElsewhere) {
  testing::FileThreads touched(file());
  auto index = makeFileSearchIndex(file());
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> steps;
  bool allOnMain = true;

  // Built out here: GCC's coroutines mishandle braced lists inside the body.
  const std::vector<SearchItem> written = {
      {"a", "local", "Harbour notes", "boats at dawn", "Boats", 1, 2},
      {"b", "local", "Walk", "the harbour path", "Path", 1, 3}};
  const Uids harbour = {"harbour"}, both = {"a", "b"}, described = {"b", "zzz"}, removed = {"a"};

  auto run = [&]() -> Task<void> {
    auto note = [&](std::string step) {
      steps.push_back(std::move(step));
      allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
    };
    index->beginBatch();
    auto indexing = index->index(written);
    auto ending = index->endBatch("local", "v2|local|on");
    // Asked back to back: the second is taken after the first, whoever awaits first.
    note((co_await indexing).value_or("indexed"));
    note((co_await ending).value_or("ended"));
    note((co_await index->clientState("local")).value_or("(no state)"));
    auto found = co_await index->search(harbour, 10);
    note(found == both ? "found" : "found " + std::to_string(found.size()));
    auto items = co_await index->items(described);
    note(items.size() == 1 && items[0].title == "Walk" ? "described" : "described wrongly");
    note((co_await index->remove(removed)).value_or("removed"));
    note(std::to_string((co_await index->search(harbour, 10)).size()) + " left");
  };
  auto task = run();
  EXPECT_FALSE(task.done()) << "the main loop never waits for the index";
  turnUntilDone(task);

  EXPECT_EQ(steps, (std::vector<std::string>{"indexed", "ended", "v2|local|on", "found",
                                             "described", "removed", "1 left"}));
  EXPECT_TRUE(allOnMain) << "every answer resumes its task on the main loop's thread";
  auto threads = touched.threads();
  ASSERT_FALSE(threads.empty());
  EXPECT_EQ(std::count(threads.begin(), threads.end(), mainThread), 0)
      << "of " << threads.size() << " calls on the index file";
}

TEST_F(WorkerSearchIndexTest, AnIndexThatGoesAwayLeavesNoAnswerBehind) {
  auto index = makeFileSearchIndex(file());
  auto asked = index->search({"anything"}, 10);
  index.reset();  // waits for the job in hand, if any
  auto context = Glib::MainContext::get_default();
  while (context->pending()) context->iteration(false);
  EXPECT_FALSE(asked.done()) << "the answer was dropped, not delivered to a task that outlived it";
}

}  // namespace
}  // namespace tvn
