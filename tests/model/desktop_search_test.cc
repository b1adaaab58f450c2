// The indexer against the real file index, in virtual time: its pauses run on a clock the
// test advances, and the main loop is turned between steps, until the index's worker thread
// has answered, so the drain's batches run. The test reads the index file through a
// connection of its own.
#include "model/desktop_search.h"

#include <gtest/gtest.h>

#include <glibmm/main.h>

#include <algorithm>
#include <coroutine>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../common/file_threads.h"
#include "../common/temp_home_fixture.h"
#include "base/diag.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Uids = std::vector<std::string>;

// Turns the main loop until nothing is ready to run (the drain yields on idle turns) and
// `busy` says no answer of the index is still to come.
void settle(const std::function<bool()>& busy) {
  auto context = Glib::MainContext::get_default();
  for (;;) {
    if (context->pending()) {
      context->iteration(false);
    } else if (busy && busy()) {
      context->iteration(true);  // the answer wakes the loop
    } else {
      return;
    }
  }
}

class VirtualClock {
 public:
  std::function<bool()> busy;

  DesktopSearch::Wait wait() {
    return [this](milliseconds delay) { return sleep(this, delay); };
  }

  // Moves time forward, waking each pause when its moment comes, in order.
  void advance(milliseconds by) {
    const auto end = now_ + by;
    settle(busy);
    for (;;) {
      auto next = std::min_element(waiters_.begin(), waiters_.end(), [](auto& a, auto& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
      });
      if (next == waiters_.end() || next->due > end) break;
      now_ = next->due;
      auto handle = next->handle;
      waiters_.erase(next);
      handle.resume();
      settle(busy);
    }
    now_ = end;
  }

 private:
  struct Waiter {
    milliseconds due;
    int order;
    std::coroutine_handle<> handle;
  };
  struct Until {
    VirtualClock* clock;
    milliseconds due;
    bool await_ready() const noexcept { return due <= clock->now_; }
    void await_suspend(std::coroutine_handle<> h) {
      clock->waiters_.push_back({due, clock->order_++, h});
    }
    void await_resume() const noexcept {}
  };
  static Task<void> sleep(VirtualClock* clock, milliseconds delay) {
    Until until{clock, clock->now_ + delay};
    co_await until;
  }

  milliseconds now_{0};
  int order_ = 0;
  std::vector<Waiter> waiters_;
};

// The file index seen through a window: what the indexer asked of it, with index() able to
// fail or to hang until the test lets it answer, and how many answers are still to come.
class WatchedIndex : public SearchIndex {
 public:
  explicit WatchedIndex(std::shared_ptr<SearchIndex> real) : real_(std::move(real)) {}

  std::optional<std::string> failure;
  bool hold = false;
  std::vector<Uids> indexed;  // the uids of each index() call
  std::vector<Uids> removed;
  std::vector<std::string> states;  // recorded client states
  int batches = 0;
  int removeAlls = 0;
  int inFlight = 0;
  // The idle turns counted by a ticker when each batch began.
  std::vector<int> turnsAtBatch;
  int* turns = nullptr;
  std::function<void()> onFirstBatch;

  bool holding() const { return bool(held_); }
  void release() {
    auto resume = std::move(held_);
    held_ = nullptr;
    resume(true);
  }

  void beginBatch() override {
    if (++batches == 1 && onFirstBatch) onFirstBatch();
    if (turns) turnsAtBatch.push_back(*turns);
    real_->beginBatch();
  }
  Task<Failure> endBatch(std::string domain, std::string state) override {
    if (failure) co_return failure;
    states.push_back(state);
    co_return co_await track(real_->endBatch(std::move(domain), std::move(state)));
  }
  Task<Failure> index(std::vector<SearchItem> items) override {
    Uids uids;
    for (const auto& item : items) uids.push_back(item.uid);
    indexed.push_back(uids);
    if (hold) co_await awaitCallback<bool>([this](auto resume) { held_ = std::move(resume); });
    if (failure) co_return failure;
    co_return co_await track(real_->index(std::move(items)));
  }
  Task<Failure> remove(std::vector<std::string> uids) override {
    removed.push_back(uids);
    if (failure) co_return failure;
    co_return co_await track(real_->remove(std::move(uids)));
  }
  Task<Failure> removeDomain(std::string domain) override {
    return track(real_->removeDomain(std::move(domain)));
  }
  Task<Failure> removeAll() override {
    ++removeAlls;
    return track(real_->removeAll());
  }
  Task<std::optional<std::string>> clientState(std::string domain) override {
    return track(real_->clientState(std::move(domain)));
  }
  Task<std::vector<std::string>> search(std::vector<std::string> terms, int limit) override {
    return track(real_->search(std::move(terms), limit));
  }
  Task<std::vector<SearchItem>> items(std::vector<std::string> uids) override {
    return track(real_->items(std::move(uids)));
  }

 private:
  template <class T>
  Task<T> track(Task<T> answer) {
    ++inFlight;
    auto value = co_await answer;
    --inFlight;
    co_return value;
  }

  std::shared_ptr<SearchIndex> real_;
  std::function<void(bool)> held_;
};

class DesktopSearchTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    L10n::use("en");
    dir_ = Defaults::dataDir();
    std::filesystem::create_directories(dir_);
    store = std::make_unique<Store>(dir_ / "drafts.sqlite");
    files = std::make_unique<SearchIndexFile>(dir_ / "search-index.sqlite");
    index = std::make_shared<WatchedIndex>(makeFileSearchIndex(dir_ / "search-index.sqlite"));
    clock.busy = [this] { return index->inFlight > 0 || spot->reading(); };
    spot = std::make_shared<DesktopSearch>(index, clock.wait(), true);
  }

  void settle() { tvn::settle(clock.busy); }

  // Points the indexer at the store and lets its first look at the index happen.
  void ready(std::optional<std::string> account = std::nullopt) {
    spot->use(*store, std::move(account));
    clock.advance(3s);
  }

  void add(const std::string& uid, const std::string& title, const std::string& plain,
           Store* into = nullptr) {
    (into ? into : store.get())->createDoc(uid, title, "{}", plain, 2, std::nullopt);
  }

  // A drain after a change, stopped inside its first index() call; false when none began.
  bool startHeldDrain() {
    index->hold = true;
    spot->changed();
    clock.advance(2s);
    return index->holding();
  }
  void letHeldBatchGo() {
    index->hold = false;
    index->release();
    settle();
  }

  bool isIndexed(const std::string& uid) { return !files->items({uid}).empty(); }
  std::string titleOf(const std::string& uid) {
    auto found = files->items({uid});
    return found.empty() ? "(none)" : found[0].title;
  }
  Uids queued(Store& from) {
    Uids uids;
    for (const auto& row : from.spotQueue(100000)) uids.push_back(row.uid);
    return uids;
  }
  Uids queued() { return queued(*store); }
  std::optional<std::string> stateOf(const std::string& domain) {
    return files->clientState(domain);
  }

  std::filesystem::path dir_;
  VirtualClock clock;
  std::unique_ptr<Store> store;
  std::unique_ptr<SearchIndexFile> files;
  std::shared_ptr<WatchedIndex> index;
  std::shared_ptr<DesktopSearch> spot;
};

std::string uidAt(int n) {
  char text[16];
  snprintf(text, sizeof text, "d%04d", n);
  return text;
}

TEST_F(DesktopSearchTest, FirstLookRebuildsAndDrainsEveryDraftInBatchesOfFortyYieldingBetween) {
  for (int n = 0; n < 100; ++n) add(uidAt(n), "Draft " + std::to_string(n), "text of draft");
  add("trashed", "Gone", "old text");
  store->setMeta("trashed", "deleted", true, 1);
  add("blank", "", " \n\t ");

  spot->use(*store, std::nullopt);
  clock.advance(2999ms);
  EXPECT_EQ(index->batches, 0) << "nothing before the first look";

  // From the first batch on, a ticker at the drain's own priority counts the main loop's
  // turns until the last batch.
  int turns = 0;
  index->turns = &turns;
  index->onFirstBatch = [&] {
    Glib::signal_idle().connect([&] {
      ++turns;
      return index->batches < 4;
    });
  };
  clock.advance(1ms);
  settle();

  EXPECT_EQ(index->removeAlls, 1);
  // One empty batch records the state, then 102 queued rows go in three batches.
  ASSERT_EQ(index->batches, 4);
  size_t taken = 0;
  for (const auto& uids : index->indexed) taken += uids.size();
  for (const auto& uids : index->removed) taken += uids.size();
  EXPECT_EQ(taken, 102u);
  for (const auto& uids : index->indexed) EXPECT_LE(uids.size(), 40u);
  // Batch 0 is the rebuild's empty one, which leads straight into the drain.
  for (size_t n = 2; n < index->turnsAtBatch.size(); ++n)
    EXPECT_GT(index->turnsAtBatch[n], index->turnsAtBatch[n - 1])
        << "the main loop turned before batch " << n;

  EXPECT_TRUE(isIndexed(uidAt(0)));
  EXPECT_TRUE(isIndexed(uidAt(99)));
  EXPECT_FALSE(isIndexed("trashed"));
  EXPECT_FALSE(isIndexed("blank"));
  Uids removed;
  for (const auto& uids : index->removed) removed.insert(removed.end(), uids.begin(), uids.end());
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (Uids{"blank", "trashed"}));
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(stateOf("local"), "v2|local|on");
  EXPECT_EQ(files->search({"Draft 42"}, 10), Uids{uidAt(42)});
}

// A rebuild writes batches of full-text rows that take far longer than a frame: none of the
// index file's SQLite work may happen on the main loop's thread.
TEST_F(DesktopSearchTest, ARebuildOfALargeLibraryLeavesTheIndexFileToAnotherThread) {
  for (int n = 0; n < 300; ++n)
    add(uidAt(n), "Draft " + std::to_string(n), "text of draft " + std::to_string(n));
  testing::FileThreads touched(dir_ / "search-index.sqlite");
  ready();

  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(index->batches, 1 + 8) << "the empty batch, then 300 drafts by 40";
  auto threads = touched.threads();
  ASSERT_FALSE(threads.empty()) << "the index file was worked on";
  EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()), 0)
      << "of " << threads.size() << " calls on the index file";
  EXPECT_TRUE(isIndexed(uidAt(299)));
}

TEST_F(DesktopSearchTest, ItemCarriesTheDisplayTitleTextExcerptAndDates) {
  add("a", "  Spaced title ", "body");
  add("b", "", "First sentence here. Second one.");
  ready();

  EXPECT_EQ(titleOf("a"), "  Spaced title ") << "a title is shown as written";
  EXPECT_EQ(titleOf("b"), "First sentence here.");
  auto row = store->rowFor("b");
  ASSERT_TRUE(row);
  auto item = files->items({"b"});
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(item[0].domain, "local");
  EXPECT_EQ(files->search({"Second one"}, 5), Uids{"b"}) << "the text is searched";
  EXPECT_EQ(item[0].description, row->excerpt);
  EXPECT_EQ(item[0].created, row->createdAt);
  EXPECT_EQ(item[0].modified, row->updatedAt);
}

TEST_F(DesktopSearchTest, TrashedAndBlankDraftsLeaveTheIndexAndComeBackWhenRestored) {
  add("t", "To trash", "text");
  add("k", "Archived", "text");
  add("e", "Will be emptied", "text");
  ready();
  ASSERT_TRUE(isIndexed("t"));

  store->setMeta("t", "deleted", true, 10);
  store->setMeta("k", "archived", true, 10);
  store->saveDoc("e", "", Bytes{1}, 2, 2, "   ", 0, std::nullopt, false);
  spot->changed();
  clock.advance(2s);
  EXPECT_FALSE(isIndexed("t"));
  EXPECT_TRUE(isIndexed("k")) << "archived drafts stay findable";
  EXPECT_FALSE(isIndexed("e"));

  store->setMeta("t", "deleted", false, 20);
  spot->changed();
  clock.advance(2s);
  EXPECT_TRUE(isIndexed("t"));
}

TEST_F(DesktopSearchTest, ChangesWithinThePauseGiveOneDrainAfterTheLast) {
  ready();
  const int before = index->batches;
  add("x", "First", "text");
  spot->changed();
  clock.advance(1s);
  add("y", "Second", "text");
  spot->changed();
  clock.advance(1999ms);
  EXPECT_EQ(index->batches, before) << "the first pause was cancelled";
  EXPECT_FALSE(isIndexed("x"));
  clock.advance(1ms);
  EXPECT_EQ(index->batches, before + 1);
  EXPECT_TRUE(isIndexed("x"));
  EXPECT_TRUE(isIndexed("y"));
}

TEST_F(DesktopSearchTest, ADrainAskedForWhileOneRunsMakesItGoRoundAgain) {
  ready();
  add("x", "First", "text");
  ASSERT_TRUE(startHeldDrain());

  add("y", "Second", "text");
  auto second = spot->drain();
  EXPECT_TRUE(second.done()) << "a second drain does not start beside the first";
  letHeldBatchGo();
  EXPECT_EQ(index->indexed, (std::vector<Uids>{{"x"}, {"y"}}));
  EXPECT_TRUE(queued().empty());
}

TEST_F(DesktopSearchTest, ADraftEditedWhileItsBatchIsIndexedIsIndexedAgain) {
  ready();
  add("x", "Old title", "text");
  ASSERT_TRUE(startHeldDrain());

  store->saveDoc("x", "New title", Bytes{1}, 2, 2, "text", 1, std::nullopt, false);
  letHeldBatchGo();
  EXPECT_EQ(index->indexed, (std::vector<Uids>{{"x"}, {"x"}}));
  EXPECT_EQ(titleOf("x"), "New title");
  EXPECT_TRUE(queued().empty());
}

TEST_F(DesktopSearchTest, AFailingIndexLogsAndKeepsTheRowsForTheNextChange) {
  ready();
  add("x", "Kept", "text");
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  index->failure = "the index is full";
  spot->changed();
  clock.advance(2s);
  setDiagSink(previous);

  EXPECT_NE(std::find(lines.begin(), lines.end(), "[tvn] spotlight: the index is full"),
            lines.end());
  EXPECT_EQ(queued(), Uids{"x"});
  EXPECT_FALSE(isIndexed("x"));

  index->failure.reset();
  spot->changed();
  clock.advance(2s);
  EXPECT_TRUE(isIndexed("x")) << "the failed drain let go of the queue";
  EXPECT_TRUE(queued().empty());
}

// What the first look finds decides between a plain drain and a rebuild.
TEST_F(DesktopSearchTest, FirstLookRebuildsOnlyWhenTheRecordedStateDiffers) {
  struct Case {
    const char* name;
    std::optional<std::string> recorded;  // under the domain "local"
    std::optional<std::string> account;
    bool enabled;
    bool rebuilds;
  };
  const std::vector<Case> cases = {
      {"never written", std::nullopt, std::nullopt, true, true},
      {"same domain and setting", "v2|local|on", std::nullopt, true, false},
      {"another account", "v2|local|on", "u7-example.org", true, true},
      {"was off, now on", "v2|local|off", std::nullopt, true, true},
      {"off and still off", "v2|local|off", std::nullopt, false, false},
      {"older format", "v1|local|on", std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files->removeAll();
    if (c.recorded) {
      files->beginBatch();
      files->endBatch("local", *c.recorded);
    }
    Defaults::setBool("spotlight", c.enabled);
    const int before = index->removeAlls;
    ready(c.account);
    EXPECT_EQ(index->removeAlls - before, c.rebuilds ? 1 : 0);
    const std::string domain = c.account.value_or("local");
    EXPECT_EQ(spot->domain(), domain);
    if (c.rebuilds) {
      EXPECT_EQ(stateOf(domain), "v2|" + domain + (c.enabled ? "|on" : "|off"));
    }
  }
}

TEST_F(DesktopSearchTest, SwitchingAccountsRebuildsUnderTheNewDomain) {
  add("mine", "Signed out draft", "text");
  ready();
  ASSERT_TRUE(isIndexed("mine"));

  Store account(dir_ / "accounts.sqlite");
  add("theirs", "Account draft", "text", &account);
  spot->use(account, "u1-example.org");
  clock.advance(3s);
  EXPECT_FALSE(isIndexed("mine")) << "the rebuild empties the index, whatever the domain";
  ASSERT_TRUE(isIndexed("theirs"));
  EXPECT_EQ(files->items({"theirs"})[0].domain, "u1-example.org");
  EXPECT_EQ(stateOf("u1-example.org"), "v2|u1-example.org|on");
  EXPECT_EQ(stateOf("local"), std::nullopt) << "emptying the index forgets every state";
}

TEST_F(DesktopSearchTest, ADrainWhoseStoreIsReplacedStopsAfterTheBatchInFlight) {
  for (int n = 0; n < 45; ++n) add(uidAt(n), "Draft", "text");
  ready();
  for (int n = 0; n < 45; ++n)
    store->saveDoc(uidAt(n), "Edited", Bytes{1}, 2, 2, "text", 1, std::nullopt, false);
  ASSERT_TRUE(startHeldDrain());

  Store other(dir_ / "other.sqlite");
  spot->use(other, "u2-example.org");
  letHeldBatchGo();
  EXPECT_EQ(index->indexed.back().size(), 40u);
  EXPECT_EQ(queued().size(), 5u) << "the batch in flight left the old queue; nothing more did";
}

// The model replaces its store at sign-in and sign-out, and drops it with the model, while
// the indexer lives on: a store gone while a batch of its queue is indexed is never touched
// again (the address sanitizer would stop a use after free), and the batch stays queued in
// its file for the next time.
TEST_F(DesktopSearchTest, AStoreGoneWhileItsBatchIsIndexedIsNeverTouchedAgain) {
  struct Case {
    const char* name;
    const char* uid;
    bool replaced;  // another store is used, as at sign-in, or none, as when a model goes
  };
  const std::vector<Case> cases = {{"destroyed", "gone1", false},
                                   {"destroyed and replaced", "gone2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store = std::make_unique<Store>(dir_ / "drafts.sqlite");
    ready();
    add(c.uid, "Draft", "text");
    ASSERT_TRUE(startHeldDrain());

    store.reset();
    Store other(dir_ / "other.sqlite");
    if (c.replaced) spot->use(other, "u3-example.org");
    letHeldBatchGo();
    const auto& held = index->indexed.back();
    EXPECT_NE(std::find(held.begin(), held.end(), c.uid), held.end());

    store = std::make_unique<Store>(dir_ / "drafts.sqlite");
    const auto left = queued();
    EXPECT_NE(std::find(left.begin(), left.end(), c.uid), left.end())
        << "the batch in flight stays queued";
  }
}

// The queue is read on a connection of the indexer's own and written through the store, so
// the store still tells which drafts it wrote: the library's next reload reads only those,
// never the whole list because the indexer worked.
TEST_F(DesktopSearchTest, NeitherARebuildNorADrainMakesTheLibraryReadItsWholeList) {
  for (int n = 0; n < 100; ++n) add(uidAt(n), "Draft " + std::to_string(n), "text");
  struct Step {
    const char* name;
    std::function<void()> run;
    Uids written;
  };
  const std::vector<Step> steps = {
      {"the first look rebuilds", [&] { ready(); }, {}},
      {"a change is drained",
       [&] {
         add("later", "Later", "text");
         spot->changed();
         clock.advance(2s);
       },
       {"later"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const auto before = store->version();
    ASSERT_TRUE(before);
    step.run();
    EXPECT_TRUE(queued().empty());
    auto changes = store->changesSince(*before);
    ASSERT_TRUE(changes) << "a whole read would follow";
    Uids written;
    for (const auto& doc : changes->docs) written.push_back(doc.uid);
    EXPECT_EQ(written, step.written);
  }
  EXPECT_TRUE(isIndexed(uidAt(99)));
  EXPECT_TRUE(isIndexed("later"));
}

// A page of the service's changes is merged in slices, the main loop turning between them,
// and any other write on the store sets it aside: the drain indexes its batch meanwhile but
// takes it out of the queue only once the page is committed.
TEST_F(DesktopSearchTest, ADrainTakesItsBatchOnlyOnceAHeldPageIsCommitted) {
  ready();
  add("x", "Draft", "text");
  {
    Store::PageWrite page(*store);
    ASSERT_TRUE(page.step([&] { return store->setKv("cursor", "5"); }));
    spot->changed();
    clock.advance(3s);
    EXPECT_TRUE(isIndexed("x"));
    EXPECT_EQ(queued(), Uids{"x"});
    EXPECT_TRUE(page.open()) << "the drain set the page aside";
    EXPECT_TRUE(page.commit("6"));
  }
  clock.advance(250ms);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(store->kv("cursor"), "6");
}

TEST_F(DesktopSearchTest, SwitchedOffItIndexesNothingAndSwitchingOnRebuilds) {
  add("x", "Draft", "text");
  ready();
  ASSERT_TRUE(isIndexed("x"));

  spot->setEnabled(false);
  settle();
  EXPECT_EQ(Defaults::getBool("spotlight"), false);
  EXPECT_FALSE(isIndexed("x"));
  EXPECT_EQ(stateOf("local"), "v2|local|off");

  add("y", "Another", "text");
  spot->changed();
  clock.advance(2s);
  auto drained = spot->drain();
  settle();
  EXPECT_TRUE(drained.done());
  EXPECT_FALSE(isIndexed("y"));
  EXPECT_EQ(queued(), Uids{"y"}) << "the queue keeps filling while off";

  const int rebuilds = index->removeAlls;
  spot->setEnabled(false);
  settle();
  EXPECT_EQ(index->removeAlls, rebuilds) << "the same value starts nothing";

  spot->setEnabled(true);
  settle();
  EXPECT_TRUE(isIndexed("x"));
  EXPECT_TRUE(isIndexed("y"));
  EXPECT_EQ(stateOf("local"), "v2|local|on");
}

TEST_F(DesktopSearchTest, SettingTheValueItAlreadyHasWritesNothing) {
  spot->setEnabled(true);  // absent reads as on
  settle();
  EXPECT_FALSE(Defaults::contains("spotlight"));
  EXPECT_EQ(index->removeAlls, 0);
}

TEST_F(DesktopSearchTest, ABuildNotAllowedToIndexDoesNothing) {
  add("x", "Draft", "text");
  auto quiet = std::make_shared<DesktopSearch>(index, clock.wait(), false);
  quiet->use(*store, std::nullopt);
  quiet->changed();
  clock.advance(10s);
  EXPECT_EQ(index->batches, 0);
  EXPECT_EQ(index->removeAlls, 0);
  EXPECT_EQ(queued(), Uids{"x"});
}

TEST(DesktopSearchAllowed, ReleaseIdOrTheVariableSetToExactlyOne) {
  struct Case {
    const char* id;
    const char* variable;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"com.tavrin.mac", nullptr, true},
      {"com.tavrin.mac", "0", true},
      {"com.tavrin.dev", "1", true},
      {"com.tavrin.dev", nullptr, false},
      {"com.tavrin.dev", "", false},
      {"com.tavrin.dev", "true", false},
      {"com.tavrin.dev", " 1", false},
      {"com.tavrin.dev", "1 ", false},
      {"", "01", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopSearch::allowedFor(c.id, c.variable), c.allowed)
        << c.id << " / " << (c.variable ? c.variable : "(unset)");
  }
}

}  // namespace
}  // namespace tvn
