/*
 * Starts the app model on a temporary home and checks what the start chose, purged and handed to
 * the editor. A test first prepares the draft database and the stored settings, then calls
 * startModel, because the model reads both while it starts. A fake page stands in for the editor,
 * and the inputs it was created with are kept for the checks. The later tests work on the running
 * model: settings that must be stored at once, the effects of a route change and the clock.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "../common/fake_page.h"
#include "../common/temp_home.h"
#include "base/timing.h"
#include "model/app_model.h"
#include "platform/defaults.h"
#include "store/store.h"

namespace tvn {
namespace {

using testing::FakePage;
using testing::TempHome;

// `page` only borrows: the editor factory hands ownership away, so the pointer must not be used
// after its owner is gone. `first` and `place` are copies and stay valid.
struct Started {
  std::unique_ptr<AppModel> model;
  FakePage* page = nullptr;
  Json first;
  std::optional<Json> place;
};

Started startModel() {
  Started s;
  ModelServices services;
  // The factory writes into the local `s`, so it has to run while AppModel is being constructed,
  // before startModel returns.
  services.makeEditor = [&s](const BootInputs& boot, auto, PageLinks links) {
    auto page = std::make_unique<FakePage>(std::move(links));
    s.page = page.get();
    s.first = boot.first;
    s.place = boot.place;
    return page;
  };
  s.model = std::make_unique<AppModel>(std::move(services));
  return s;
}

// Seeds the signed-out database before the model opens it.
void seed(const std::function<void(Store&)>& fill) {
  // SQLite creates a missing database file but not a missing folder, so this comes first.
  Defaults::makeDataDir();
  // The store is local to this function, so it is gone before the test starts a model on the same
  // file.
  Store store((Defaults::dataDir() / "drafts.sqlite").string());
  fill(store);
}

// Changes the signed-out database directly, for states no store call makes at will.
// Another connection holding the file for a moment (the list read ahead) is waited for.
void execSql(const std::string& sql) {
  // Call seed first: SQLite would otherwise create an empty file here, and a statement on `docs`
  // would fail for want of the table.
  sqlite3* db = nullptr;
  sqlite3_open((Defaults::dataDir() / "drafts.sqlite").c_str(), &db);
  // While another connection holds a lock, SQLite retries for up to 5000 ms before it reports
  // busy.
  sqlite3_busy_timeout(db, 5000);
  // A failed ASSERT leaves only this helper, and the calling test runs on. It also requires the
  // helper to return void.
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Drafts made here differ only in uid, title and body: "First" gets the body "First body". What
// counts as newest therefore depends on the order of the calls.
void saveDraft(Store& store, const std::string& uid, const std::string& title) {
  const Bytes state{1};
  store.saveDoc(uid, title, state, 1, 1, title + " body", 2, std::nullopt, true);
}

TEST(Startup, MarksTheStepsInOrder) {
  TempHome home;
  auto s = startModel();
  std::vector<std::string> labels;
  for (const auto& [label, ms] : Timing::marks()) labels.push_back(label);
  const std::vector<std::string> expected{"model.init", "model.account", "model.store",
                                          "model.list", "model.webview", "model.ready"};
  // Each search starts where the last one matched, so a label that occurs only earlier counts as
  // missing. Other marks in between are allowed.
  auto it = labels.begin();
  for (const auto& want : expected) {
    it = std::find(it, labels.end(), want);
    ASSERT_NE(it, labels.end()) << want << " missing or out of order";
  }
}

TEST(Startup, FirstLaunchGetsAFreshUidAndABlankRecord) {
  TempHome home;
  auto s = startModel();
  EXPECT_EQ(s.model->navigation.currentUid().size(), 12u);
  // The editor must be given the blank record of the same uid the navigation shows, not of a
  // second fresh one.
  EXPECT_EQ(s.first, PageSession::blank(s.model->navigation.currentUid()));
  EXPECT_EQ(s.model->navigation.liveTitle(), "");
  EXPECT_FALSE(s.model->navigation.launchSnapshot().has_value());
  EXPECT_EQ(s.model->sync.syncStatus(), SyncStatus::local);
}

TEST(Startup, ChoosesTheCurrentDraft) {
  struct Case {
    const char* name;
    std::optional<std::string> lastUid;
    bool trashLast;
    std::string expected;
  };
  // "aaaaaaaaaaa2" is saved first, "bbbbbbbbbbb2" last (the newest).
  const std::vector<Case> cases{
      {"last opened and live", "aaaaaaaaaaa2", false, "aaaaaaaaaaa2"},
      {"last opened now in the trash", "aaaaaaaaaaa2", true, "bbbbbbbbbbb2"},
      {"no last opened", std::nullopt, false, "bbbbbbbbbbb2"},
      {"last opened unknown", "zzzzzzzzzzz2", false, "bbbbbbbbbbb2"},
  };
  for (const auto& c : cases) {
    // A new home for each case keeps drafts and settings of the previous one out.
    TempHome home;
    seed([&](Store& store) {
      saveDraft(store, "aaaaaaaaaaa2", "First");
      saveDraft(store, "bbbbbbbbbbb2", "Second");
    });
    // Has to run after seed and before the start. A time of 1 lies decades back, so this draft is
    // both in the trash and past the thirty-day limit.
    if (c.trashLast) execSql("UPDATE docs SET deleted_at = 1 WHERE uid = 'aaaaaaaaaaa2'");
    if (c.lastUid) Defaults::setString("lastUid", *c.lastUid);
    auto s = startModel();
    EXPECT_EQ(s.model->navigation.currentUid(), c.expected) << c.name;
    EXPECT_EQ(s.first["uid"], c.expected) << c.name;
  }
}

TEST(Startup, ResumeStateIsKeptOnlyForTheCurrentDraftAndOnlyOnce) {
  TempHome home;
  seed([](Store& store) { saveDraft(store, "aaaaaaaaaaa2", "Only"); });
  // This uid matches no draft, so the place must not reach the editor. It is removed all the same,
  // or a later start could pick it up.
  Defaults::setJson("resume", Json{{"uid", "zzzzzzzzzzz2"}, {"at", 5}});
  auto other = startModel();
  EXPECT_FALSE(other.place.has_value());
  EXPECT_FALSE(Defaults::contains("resume"));

  Defaults::setJson("resume", Json{{"uid", "aaaaaaaaaaa2"}, {"at", 7}});
  auto same = startModel();
  ASSERT_TRUE(same.place.has_value());
  EXPECT_EQ((*same.place)["at"], 7);
  EXPECT_FALSE(Defaults::contains("resume"));
  // The start before this one used the place up, so the same draft now opens without one.
  EXPECT_FALSE(startModel().place.has_value());
}

TEST(Startup, PurgesDraftsTrashedMoreThanThirtyDaysAgo) {
  TempHome home;
  seed([](Store& store) {
    saveDraft(store, "aaaaaaaaaaa2", "Old");
    saveDraft(store, "bbbbbbbbbbb2", "Recent");
  });
  // 86400 is the number of seconds in a day. At 31 and 29 days the drafts lie a day on either side
  // of the limit, so the time the test takes cannot tip the result.
  execSql(
      "UPDATE docs SET deleted_at = strftime('%s','now') - 31*86400 WHERE uid='aaaaaaaaaaa2';"
      "UPDATE docs SET deleted_at = strftime('%s','now') - 29*86400 WHERE uid='bbbbbbbbbbb2';");
  auto s = startModel();
  std::vector<std::string> uids;
  for (const auto& d : s.model->library.docs()) uids.push_back(d.uid);
  EXPECT_EQ(uids, std::vector<std::string>{"bbbbbbbbbbb2"});
}

// The list read ahead of the launch is the file's list as the launch finds it: a write
// after the read (here by another connection) is in the list the model starts with.
TEST(Startup, TheListReadAheadIsTakenOnlyWhileTheFileIsAsItWasRead) {
  for (bool writeBetween : {false, true}) {
    TempHome home;
    seed([](Store& store) {
      saveDraft(store, "aaaaaaaaaaa2", "Before");
      saveDraft(store, "bbbbbbbbbbb2", "Other");
    });
    // Must come after seed, since it reads the file as it is now, and before the start that may
    // use the list.
    AppModel::readListAhead();
    if (writeBetween) execSql("UPDATE docs SET title = 'After' WHERE uid = 'aaaaaaaaaaa2'");
    auto s = startModel();
    const DocRow* row = s.model->library.docRow("aaaaaaaaaaa2");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title, writeBetween ? "After" : "Before");
    // Compares the whole list with a fresh read, so a stale row other than the renamed one would
    // show as well.
    EXPECT_EQ(s.model->library.docs(), s.model->store->list());
  }
}

TEST(Startup, KeepRunningDefaultsToOnAndPersists) {
  TempHome home;
  Defaults::setString("keepRunning", "no");  // not a Boolean: reads as on
  auto s = startModel();
  EXPECT_TRUE(s.model->preferences.keepRunning());
  s.model->preferences.keepRunning = false;
  EXPECT_EQ(Defaults::getBool("keepRunning"), false);
}

TEST(Startup, QuitDecisionFollowsKeepRunning) {
  TempHome home;
  auto s = startModel();
  s.model->preferences.keepRunning = true;
  EXPECT_FALSE(s.model->quitsWhenLastWindowCloses());
  s.model->preferences.keepRunning = false;
  EXPECT_TRUE(s.model->quitsWhenLastWindowCloses());
}

TEST(Startup, ADataFolderInTheEnvironmentSkipsTheHotKeyEvenWhenEmpty) {
  TempHome home;  // sets TVN_DATA_DIR
  // Set but empty still counts as set. The answer changes between the two calls, so the
  // environment is read on each call and not remembered.
  setenv("TVN_DATA_DIR", "", 1);
  EXPECT_FALSE(AppModel::registersHotKey());
  unsetenv("TVN_DATA_DIR");
  EXPECT_TRUE(AppModel::registersHotKey());
}

TEST(Startup, ToggledGroupsPersistAndToggleBack) {
  TempHome home;
  auto s = startModel();
  s.model->library.toggleGroup("pinned");
  EXPECT_EQ(s.model->library.closedGroups(), std::set<std::string>{"pinned"});
  // The setting is checked straight after the toggle, so it must be written at once and not when
  // the model closes.
  EXPECT_EQ(Defaults::getStrings("closedGroups"), std::vector<std::string>{"pinned"});
  s.model->library.toggleGroup("pinned");
  EXPECT_TRUE(s.model->library.closedGroups().empty());
  EXPECT_EQ(Defaults::getStrings("closedGroups"), std::vector<std::string>{});
}

TEST(ModelState, RouteChangeClearsTheOpenThreadUnlessItIsTheLog) {
  TempHome home;
  auto s = startModel();
  int notified = 0;
  s.model->navigation.route.changed().connect([&] { ++notified; });
  // The thread is set before each route change, since the change itself decides whether it is
  // kept.
  s.model->log.logMatter = std::string("thread");
  s.model->navigation.route = Route::log;
  EXPECT_EQ(s.model->log.logMatter(), "thread");
  s.model->navigation.route = Route::doc;
  EXPECT_FALSE(s.model->log.logMatter().has_value());
  s.model->log.logMatter = std::string("again");
  s.model->navigation.route =
      Route::doc;  // equal value: no notification, but the follow-up still runs
  EXPECT_FALSE(s.model->log.logMatter().has_value());
  // The changes to log and to doc make two. Assigning doc again adds none, though it cleared the
  // thread.
  EXPECT_EQ(notified, 2);
}

TEST(ModelHelpers, ClocksRiseStrictly) {
  TempHome home;
  auto s = startModel();
  // A loop this quick can call the clock several times within one tick of the system time, so
  // passing that time through unchanged could give equal values. Each call must return more than
  // the one before.
  int64_t previous = s.model->clock();
  for (int i = 0; i < 1000; ++i) {
    int64_t next = s.model->clock();
    ASSERT_GT(next, previous);
    previous = next;
  }
}

}  // namespace
}  // namespace tvn
