// The sync run against the real stand-in service, with two machines signed in to one account:
// drafts, metadata, folders and notes travel both ways field by field; refusals, failures and
// cut-off runs lose nothing; the pull is bounded; the page's document step has a time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "account/devices.h"
#include "base/diag.h"
#include "model/delete_queue.h"
#include "model/l10n.h"
#include "sync_machines.h"

namespace tvn {
namespace {

using testing::Machine;
using testing::runUntil;
using testing::SyncAccount;
using testing::finish;

using SyncRun = SyncAccount;

int count(const std::vector<std::string>& list, const std::string& item) {
  return static_cast<int>(std::count(list.begin(), list.end(), item));
}

// The drafts of a machine as "uid title pinned archived folder deleted", sorted.
std::vector<std::string> library(Machine& m) {
  std::vector<std::string> out;
  for (const auto& d : m.model->store->list())
    out.push_back(d.uid + " " + d.title + " " + std::to_string(d.pinned) + " " +
                  std::to_string(d.archived) + " " + d.folder.value_or("-") + " " +
                  (d.deletedAt ? "trashed" : "live"));
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SyncRun, ADraftSavedOnOneMachineReachesTheOtherAndItsMetadataComesBack) {
  Machine& a = machine("a");
  Machine& b = machine("b");
  const std::string uid = Store::newUid();
  a.type(uid, "From A");
  a.run();
  EXPECT_EQ(a.page->argsOf("syncDocs").front()["uids"], Json::array({uid}));
  EXPECT_EQ(a.model->sync.pendingDrafts(), 0);
  ASSERT_TRUE(a.model->sync.lastSync());

  b.run();
  ASSERT_TRUE(b.model->library.docRow(uid)) << "the pull did not bring the draft";
  EXPECT_EQ(b.body(uid), "From A");

  // Changed on B, field by field, and back on A.
  const std::string folder = b.model->library.newFolder();
  b.model->library.setFolderManual(folder, true);
  b.model->library.setPinned(uid, true);
  b.model->library.moveToFolder(uid, folder, true);
  b.run();
  a.run();
  const DocRow* row = a.model->library.docRow(uid);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->pinned);
  EXPECT_EQ(row->folder, folder);
  EXPECT_TRUE(a.model->library.isManual(folder));
  EXPECT_EQ(library(a), library(b));

  b.model->library.setArchived(uid, true);
  b.model->library.trash(uid);
  b.run();
  a.run();
  EXPECT_EQ(library(a), library(b));
  EXPECT_TRUE(a.model->store->rowFor(uid)->deletedAt);
}

// A draft the service holds without a body has no document state on either side: the page
// goes through it once, and later runs leave it alone (no request for it) until the service
// sends a change of it.
TEST_F(SyncRun, ADraftWithoutABodyAnywhereIsHandedToThePageOnceUntilItChanges) {
  Machine& a = machine("a");
  const std::string uid = Store::newUid();
  service.control(
      "POST", "seed",
      {{"docs", Json::array({{{"uid", uid}, {"title", "Bare"}, {"pinned_clock", 1}}})}});
  a.run();
  EXPECT_EQ(a.page->argsOf("syncDocs"), (std::vector<Json>{Json{{"uids", {uid}}}}));
  ASSERT_TRUE(a.model->library.docRow(uid));
  requests();

  const auto idle = a.model->store->version();
  a.run();
  EXPECT_EQ(a.page->argsOf("syncDocs").size(), 1u);
  EXPECT_EQ(count(requests(), "GET /api/v1/docs/" + uid + "/updates"), 0);
  ASSERT_TRUE(a.model->sync.lastSync());
  EXPECT_EQ(a.model->store->version(), idle);  // a run that brought nothing wrote nothing

  // Pinned on another machine: the pull brings it, and the page looks at it again.
  Machine& b = machine("b");
  b.run();
  b.model->library.setPinned(uid, true);
  b.run();
  a.run();
  EXPECT_EQ(a.page->argsOf("syncDocs").back(), (Json{{"uids", {uid}}}));
  EXPECT_TRUE(a.model->library.docRow(uid)->pinned);
  a.run();
  EXPECT_EQ(a.page->argsOf("syncDocs").size(), 2u);
}

// More drafts than the store follows one by one: the list after the run is read whole, off
// the main loop, and must be the store's own, as must the drafts handed to the page.
TEST_F(SyncRun, AFirstPullOfALibraryListsEveryDraftAndHandsEachToThePage) {
  service.control("POST", "config", {{"page_size", 500}});
  Json docs = Json::array();
  std::set<std::string> uids;
  for (int i = 0; i < 1500; ++i) {
    const std::string uid = Store::newUid();
    uids.insert(uid);
    docs.push_back({{"uid", uid}, {"title", "Draft " + std::to_string(i)}, {"pinned", i % 7 == 0},
                    {"pinned_clock", 1}});
  }
  service.control("POST", "seed", {{"docs", docs}});
  Machine& a = machine("a");
  a.run();
  ASSERT_TRUE(a.model->sync.lastSync());
  EXPECT_EQ(a.model->library.docs(), a.model->store->list());
  EXPECT_EQ(a.model->library.docs().size(), 1500u);
  EXPECT_EQ(a.model->library.pinned().size(), 215u);
  const auto handed = a.page->argsOf("syncDocs");
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0]["uids"].get<std::set<std::string>>(), uids);
  // Marked as gone through: the next run hands the page nothing.
  a.run();
  EXPECT_EQ(a.page->argsOf("syncDocs").size(), 1u);
  EXPECT_EQ(a.model->library.docs(), a.model->store->list());
}

TEST_F(SyncRun, ALaterClockWinsAndAnOlderOneIsRefused) {
  Machine& a = machine("a");
  const std::string uid = Store::newUid();
  a.type(uid, "Clocks");
  a.run();
  a.model->library.setPinned(uid, true);
  a.run();
  const int64_t pinned = state()["docs"][uid]["pinned_clock"].get<int64_t>();
  // Another device's older unpin is refused by the service...
  auto older = service.request("PATCH", "/api/v1/docs/" + uid + "/meta",
                               Json{{"pinned", false}, {"clock", pinned - 1}}.dump(), grant.token);
  ASSERT_EQ(older.status, 200);
  EXPECT_EQ(state()["docs"][uid]["pinned"], true);
  // ...and a later one wins here too.
  service.request("PATCH", "/api/v1/docs/" + uid + "/meta",
                  Json{{"pinned", false}, {"clock", pinned + 1}}.dump(), grant.token);
  a.run();
  EXPECT_FALSE(a.model->store->rowFor(uid)->pinned);
  // A stale merge from the feed cannot undo a newer local write.
  a.model->library.setPinned(uid, true);
  a.model->store->applyRemote(RemoteDoc{.uid = uid, .pinned = false, .pinnedClock = pinned + 1});
  EXPECT_TRUE(a.model->store->rowFor(uid)->pinned);
  a.run();
  EXPECT_EQ(state()["docs"][uid]["pinned"], true);
}

// A note of any length may come from the service. The store keeps its whole text; the log
// lays out (and searches and tags) only as much as the program lets a note of its own hold,
// and deleting it with an undo brings the whole text back.
TEST_F(SyncRun, AHugeNoteFromTheServiceIsStoredWholeAndShownCutToTheNoteLength) {
  Machine& a = machine("a");
  const std::string uid = Store::newUid();
  std::string body;
  for (int i = 0; i < 300000; ++i) body += "d\xC3\xA9j\xC3\xA0 ";  // 5 characters, 7 bytes
  service.control(
      "POST", "seed",
      {{"notes",
        Json::array(
            {{{"uid", uid}, {"body", body}, {"body_clock", 1}, {"at", 1'700'000'000'000}}})}});
  a.run();
  auto shownBody = [&]() -> std::optional<std::string> {
    for (const auto& note : a.model->log.notes())
      if (note.uid == uid) return note.body;
    return std::nullopt;
  };
  const std::string whole = "SELECT length(body) FROM notes WHERE uid = '" + uid + "'";
  EXPECT_EQ(a.integer(whole), 1'500'000);
  EXPECT_EQ(shownBody(), body.substr(0, 2000 * 7));

  a.model->log.deleteNote(uid);
  EXPECT_FALSE(shownBody());
  ASSERT_TRUE(a.model->noticeUndo());
  a.model->noticeUndo()();
  EXPECT_EQ(a.integer(whole), 1'500'000);
  EXPECT_EQ(shownBody(), body.substr(0, 2000 * 7));
}

TEST_F(SyncRun, NotesTravelAndTheirRefusalsAreJudgedByStatus) {
  Machine& a = machine("a");
  Machine& b = machine("b");
  const std::string meta = Store::newUid();
  a.type(meta, "Meta");
  a.run();

  struct Case {
    int status;
    int notesLeft;       // queued after the run
    bool metaSent;       // the metadata push still ran
    bool notesReachedB;  // the sent notes show on the other machine
  };
  for (const Case c : {Case{422, 0, true, true}, Case{404, 2, true, false},
                       Case{503, 2, true, false}, Case{500, 2, false, false}}) {
    SCOPED_TRACE(c.status);
    const std::string first = Store::newUid(), second = Store::newUid();
    a.model->store->writeNote(first, NoteChange{.body = "one"}, a.model->clock(), 1000);
    a.model->store->writeNote(second, NoteChange{.body = "two"}, a.model->clock(), 2000);
    // Written through the store, so that no run starts before the test's own.
    a.model->store->setMeta(meta, "pinned", !a.model->store->rowFor(meta)->pinned,
                            a.model->clock());
    fail({{"path", "/api/v1/log/*"}, {"status", c.status}});
    requests();
    a.run();
    EXPECT_EQ(a.integer("SELECT COUNT(*) FROM note_outbox"), c.notesLeft);
    EXPECT_EQ(count(requests(), "PATCH /api/v1/docs/" + meta + "/meta") > 0, c.metaSent);
    EXPECT_EQ(a.integer("SELECT COUNT(*) FROM meta_outbox") == 0, c.metaSent);
    if (c.status == 422) {
      // The refused change is dropped; the next one went out.
      EXPECT_FALSE(state()["notes"].contains(first));
      EXPECT_EQ(state()["notes"][second]["body"], "two");
    }
    b.run();
    bool onB = false;
    for (const auto& n : b.model->log.notes()) onB = onB || n.uid == second;
    EXPECT_EQ(onB, c.notesReachedB);
    // A later run sends what waited.
    a.run();
    EXPECT_EQ(a.integer("SELECT COUNT(*) FROM note_outbox"), 0);
    EXPECT_EQ(a.integer("SELECT COUNT(*) FROM meta_outbox"), 0);
  }
}

TEST_F(SyncRun, A401MidPullKeepsThePagesBeforeItAndStopsSyncing) {
  service.control("POST", "config", {{"page_size", 1}});
  Json docs = Json::array();
  for (int i = 0; i < 3; ++i) docs.push_back({{"uid", Store::newUid()}, {"title", "T"}});
  service.control("POST", "seed", {{"docs", docs}});
  Machine& a = machine("a");
  a.model->sync.startSyncing();
  runUntil([&] { return !a.model->sync.syncing; });  // the first run of startSyncing
  ASSERT_EQ(a.model->library.docs().size(), 3u);

  Machine& b = machine("b");
  fail({{"path", "/api/v1/sync/changes"}, {"skip", 1}, {"status", 401}});
  b.model->sync.startSyncing();
  runUntil([&] { return b.model->sync.syncStatus() == SyncStatus::signedOut; });
  runUntil([&] { return !b.model->sync.syncing; });
  EXPECT_EQ(b.model->sync.syncStatus(), SyncStatus::signedOut);
  EXPECT_FALSE(b.model->sync.syncTimer);
  EXPECT_FALSE(b.model->sync.syncingNow());
  EXPECT_FALSE(b.model->sync.lastSync());
  EXPECT_EQ(b.model->store->list().size(), 1u) << "the page before the 401 is kept";
  EXPECT_EQ(b.model->store->kv("cursor"), "1");
  requests();
  b.run();
  b.model->sync.syncSoon();
  runUntil([&] { return !b.model->sync.syncing; });
  EXPECT_TRUE(requests().empty()) << "no run while signed out by the service";
}

TEST_F(SyncRun, ACutOffRunFollowedByANormalOneLeavesBothMachinesEqual) {
  Machine& a = machine("a");
  Machine& b = machine("b");
  std::vector<std::string> uids;
  for (const char* title : {"One", "Two", "Three"}) {
    uids.push_back(Store::newUid());
    a.type(uids.back(), title);
  }
  a.run();
  b.run();
  // Written through the store, so that no run starts before the test's own.
  for (const auto& uid : uids) b.model->store->setMeta(uid, "pinned", true, b.model->clock());
  b.model->store->writeFolder(Store::newUid(), "New", 5, false, false, b.model->clock());
  // The connection drops at the second metadata PATCH.
  fail({{"path", "/api/v1/docs/*"}, {"method", "PATCH"}, {"skip", 1}, {"drop", true}});
  const int64_t queued = b.integer("SELECT COUNT(*) FROM meta_outbox");
  b.model->sync.lastSync = std::nullopt;
  b.run();
  EXPECT_FALSE(b.model->sync.syncingNow());
  EXPECT_FALSE(b.model->sync.lastSync());
  EXPECT_EQ(b.integer("SELECT COUNT(*) FROM meta_outbox"), queued - 1);
  b.run();
  a.run();
  EXPECT_EQ(library(a), library(b));
  EXPECT_EQ(a.model->store->folders(), b.model->store->folders());
}

TEST_F(SyncRun, ADraftDeletedOnTheServiceWithUnsentEditsComesBackUnderARecoveredTitle) {
  Machine& a = machine("a");
  const std::string uid = Store::newUid();
  a.type(uid, "Kept");
  a.run();
  a.type(uid, "Kept longer");  // unsent
  a.model->navigation.currentUid = Store::newUid();
  service.request("DELETE", "/api/v1/docs/" + uid + "?forever=1", {}, grant.token);
  a.run();
  EXPECT_FALSE(a.model->store->rowFor(uid));
  const auto docs = a.model->store->list();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].title, t("sync.recovered_title", {{"title", "Kept longer"}}));
  EXPECT_EQ(a.model->notice(), t("sync.recovered"));
  // The recovered draft goes to the service as a new one.
  EXPECT_TRUE(state()["docs"].contains(docs[0].uid));
}

TEST_F(SyncRun, ThePullIsBoundedAndStoresACursorOnlyAfterAWholePage) {
  Machine& a = machine("a");
  // A service that asks for more without moving its cursor: one repeat, then the pull stops.
  fail({{"path", "/api/v1/sync/changes"},
        {"status", 200},
        {"type", "application/json"},
        {"text", R"({"cursor": 5, "more": true})"},
        {"count", 2}});
  requests();
  a.run();
  EXPECT_EQ(count(requests(), "GET /api/v1/sync/changes"), 2);
  EXPECT_EQ(a.model->store->kv("cursor"), "5");
  EXPECT_TRUE(a.model->sync.lastSync());

  // At most maxPages pages a run.
  Machine& b = machine("b");
  service.control("POST", "config", {{"page_size", 1}});
  Json docs = Json::array();
  for (int i = 0; i < 5; ++i) docs.push_back({{"uid", Store::newUid()}});
  service.control("POST", "seed", {{"docs", docs}});
  b.model->sync.maxPages = 3;
  b.run();
  EXPECT_EQ(b.model->store->list().size(), 3u);

  // A merge the store cannot write ends the run and keeps the cursor before the page.
  const std::string before = b.model->store->kv("cursor").value_or("");
  b.exec("CREATE TRIGGER refuse BEFORE INSERT ON docs BEGIN SELECT RAISE(FAIL, 'no'); END");
  b.model->sync.lastSync = std::nullopt;
  b.run();
  EXPECT_EQ(b.model->store->kv("cursor"), before);
  EXPECT_FALSE(b.model->sync.lastSync());
  b.exec("DROP TRIGGER refuse");
  b.model->sync.maxPages = 1000;
  b.run();
  EXPECT_EQ(b.model->store->list().size(), 5u);
}

TEST_F(SyncRun, OnlyACursorTheServiceCouldHaveMeantIsStored) {
  Machine& a = machine("a");
  struct Case {
    const char* reply;
    std::optional<std::string> cursor;
  };
  // Each case starts from the cursor the case before left.
  for (const Case& c :
       {Case{R"({"cursor": 9007199254740993})", "9007199254740993"},
        Case{R"({"cursor": 1e30})", "9007199254740993"},
        Case{R"({"cursor": "12"})", "9007199254740993"}, Case{R"({"cursor": 3.9})", "3"},
        Case{R"({"cursor": -5})", "3"}, Case{R"({"cursor": 9223372036854775808})", "3"},
        Case{R"({"cursor": 0})", "0"}}) {
    SCOPED_TRACE(c.reply);
    fail({{"path", "/api/v1/sync/changes"},
          {"status", 200},
          {"type", "application/json"},
          {"text", c.reply}});
    a.run();
    EXPECT_EQ(a.model->store->kv("cursor"), c.cursor);
  }
}

// A cursor the service does not take (one stored by an older version, or one it answers
// with 400) no longer stops every run at the same place: the pull starts again from the
// beginning and brings everything.
TEST_F(SyncRun, ACursorTheServiceRefusesIsPulledAgainFromTheStart) {
  service.control("POST", "config", {{"page_size", 2}});
  Json docs = Json::array();
  for (int i = 0; i < 3; ++i) docs.push_back({{"uid", Store::newUid()}, {"title", "T"}});
  service.control("POST", "seed", {{"docs", docs}});
  struct Case {
    const char* stored;
    bool refused;  // the service answers the stored cursor with 400
    std::vector<std::string> asked;
  };
  for (const Case& c : {Case{"-5", false, {"cursor=0"}}, Case{"abc", false, {"cursor=0"}},
                        Case{"99", true, {"cursor=99", "cursor=0"}}}) {
    SCOPED_TRACE(c.stored);
    Machine& m = machine(std::string("m") + c.stored);
    m.run();  // a first run; the cursor below is the one the next run finds
    m.model->store->setKv("cursor", c.stored);
    m.model->sync.lastSync = std::nullopt;
    if (c.refused)
      fail({{"path", "/api/v1/sync/changes"}, {"status", 400}, {"code", "bad_cursor"}});
    service.control("DELETE", "requests");
    m.run();
    std::vector<std::string> asked;
    const Json log = service.control("GET", "requests");
    for (const auto& r : log["requests"])
      if (r["path"] == "/api/v1/sync/changes") asked.push_back(r["query"].get<std::string>());
    asked.resize(std::min(asked.size(), c.asked.size()));
    EXPECT_EQ(asked, c.asked);
    EXPECT_TRUE(m.model->sync.lastSync());
    EXPECT_EQ(m.model->store->list().size(), 3u);
    EXPECT_NE(m.model->store->kv("cursor"), c.stored);
  }
}

// A page is one write with its cursor, even when it takes many turns of the main loop: a
// merge failing at its last entry leaves the store and the cursor as they were, and the
// next run brings the whole page.
TEST_F(SyncRun, APageThatFailsPartWayLeavesTheStoreAndTheCursorAsTheyWere) {
  Machine& a = machine("a");
  a.run();
  const std::string refused = Store::newUid();
  Json docs = Json::array(), notes = Json::array();
  for (int i = 0; i < 3; ++i) docs.push_back({{"uid", Store::newUid()}, {"title", "T"}});
  notes.push_back({{"uid", Store::newUid()}, {"body", "first"}, {"at", 1}});
  notes.push_back({{"uid", refused}, {"body", "last"}, {"at", 2}});
  service.control("POST", "seed",
                  {{"docs", docs},
                   {"folders", Json::array({{{"uid", Store::newUid()}, {"name", "F"}}})},
                   {"notes", notes}});
  a.model->sync.mergeSlice = std::chrono::milliseconds(0);  // one merge a turn
  a.exec("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.uid = '" + refused +
         "' BEGIN SELECT RAISE(FAIL, 'refused'); END");
  auto contents = [&] {
    return std::to_string(a.integer("SELECT COUNT(*) FROM docs")) + " " +
           std::to_string(a.integer("SELECT COUNT(*) FROM folders")) + " " +
           std::to_string(a.integer("SELECT COUNT(*) FROM notes")) + " " +
           a.model->store->kv("cursor").value_or("none");
  };
  const std::string before = contents();
  a.model->sync.lastSync = std::nullopt;
  a.run();
  EXPECT_FALSE(a.model->sync.lastSync());
  EXPECT_EQ(contents(), before);

  a.exec("DROP TRIGGER refuse");
  a.run();
  EXPECT_TRUE(a.model->sync.lastSync());
  EXPECT_EQ(a.integer("SELECT COUNT(*) FROM docs"), 3);
  EXPECT_EQ(a.integer("SELECT COUNT(*) FROM folders"), 1);
  EXPECT_EQ(a.integer("SELECT COUNT(*) FROM notes"), 2);
  EXPECT_NE(a.model->store->kv("cursor").value_or("none"), before.substr(before.rfind(' ') + 1));
}

// A draft typed while a long page is being merged is saved at once and kept: the page's
// unfinished write is set aside for it and merged again from its start.
TEST_F(SyncRun, ADraftSavedDuringALongPageIsKeptAndThePageStillArrives) {
  Json docs = Json::array();
  for (int i = 0; i < 6; ++i) docs.push_back({{"uid", Store::newUid()}, {"title", "Remote"}});
  service.control("POST", "seed", {{"docs", docs}});
  Machine& a = machine("a");
  a.model->sync.mergeSlice = std::chrono::milliseconds(0);
  std::vector<std::string> logged;
  auto previous = setDiagSink([&](std::string_view line) { logged.emplace_back(line); });
  auto run = a.model->sync.syncNow();
  // Part of the page is merged (the store's own reads see it), the rest waits for its turns.
  runUntil([&] {
    const auto merged = a.model->store->list().size();
    return merged > 0 && merged < 6;
  });
  const std::string mine = Store::newUid();
  a.type(mine, "Typed meanwhile");
  EXPECT_EQ(a.integer("SELECT COUNT(*) FROM docs WHERE uid = '" + mine + "'"), 1)
      << "saved at once, where another reader of the file sees it";
  runUntil([&] { return run.done(); });
  EXPECT_TRUE(a.model->sync.lastSync());
  EXPECT_EQ(a.model->store->list().size(), 7u);
  EXPECT_EQ(a.model->store->rowFor(mine)->title, "Typed meanwhile");
  setDiagSink(std::move(previous));
  EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
    return line.find("set a page of changes aside") != std::string::npos;
  }));
}

// Each kind of reply is read up to what it can carry, with or without its length said
// ahead: one over the limit is refused without being read further, and the operation fails
// as on any other failure of the service; one within it is taken.
TEST_F(SyncRun, AReplyLongerThanItsKindCarriesIsRefused) {
  Machine& a = machine("a");
  a.run();
  auto runs = [&] {
    a.model->sync.lastSync = std::nullopt;
    a.run();
    return a.model->sync.lastSync().has_value();
  };
  struct Case {
    const char* path;
    std::size_t limit;
    std::function<bool()> succeeds;
  };
  const Case cases[] = {
      {"/api/v1/sync/changes", Account::ReplyLimit::changes, runs},
      {"/api/v1/me/prefs", Account::ReplyLimit::prefs, runs},
      {"/api/v1/me/usage", Account::ReplyLimit::usage,
       [&] {
         a.model->sync.usageAt = std::nullopt;
         finish(a.model->sync.refreshUsage(true));
         return a.model->sync.usageAt.has_value();
       }},
      {"/api/v1/me/stats", Account::ReplyLimit::statistics,
       [&] { return !finish(a.model->statistics.record("week", 0)).error; }},
      {"/api/v1/devices", Account::ReplyLimit::devices,
       [&] { return finish(loadDevices(info)).value->has_value(); }},
  };
  for (const Case& c : cases) {
    for (bool chunked : {false, true}) {
      for (std::size_t pad : {c.limit / 2, c.limit + 1}) {
        SCOPED_TRACE(std::string(c.path) + (chunked ? " chunked " : " ") + std::to_string(pad));
        Json rule = {{"path", c.path}, {"method", "GET"}, {"pad_bytes", pad}};
        if (chunked) rule["stall_ms"] = 1;
        fail(rule);
        EXPECT_EQ(c.succeeds(), pad < c.limit);
      }
    }
  }
  // Nothing of the refused pages was kept, and the next run goes on as usual.
  EXPECT_TRUE(runs());
}

TEST_F(SyncRun, GuardsTurnARunAwayBeforeAnythingIsSent) {
  Machine& a = machine("a");
  requests();
  a.model->sync.syncStatus = SyncStatus::signedOut;
  testing::finish(a.model->sync.syncNow());
  a.model->sync.syncStatus = SyncStatus::synced;
  a.model->sync.syncing = true;
  testing::finish(a.model->sync.syncNow());
  EXPECT_FALSE(a.model->sync.syncingNow());
  a.model->sync.syncing = false;
  a.model->sync.account = std::nullopt;
  testing::finish(a.model->sync.syncNow());
  EXPECT_TRUE(requests().empty());
}

TEST_F(SyncRun, APageThatNeverFinishesItsSyncEndsTheRunAtTheLimit) {
  Machine& a = machine("a");
  a.type(Store::newUid(), "Waiting");
  a.page->onSync = [](std::vector<std::string>) -> Task<void> {
    co_await testing::SyncPage::never();
  };
  a.model->sync.syncDocsLimit = std::chrono::milliseconds(200);
  a.run();
  EXPECT_FALSE(a.model->sync.syncingNow());
  EXPECT_FALSE(a.model->sync.syncing);
  EXPECT_FALSE(a.model->sync.lastSync());

  // A flush that never answers is given up on, and the run of the recovery goes on.
  a.page->holdFlush = true;
  a.model->sync.flushLimit = std::chrono::milliseconds(100);
  EXPECT_FALSE(testing::finish(a.model->sync.flushPage()).value.value_or(true));
}

TEST_F(SyncRun, QueuedDeletionsForGoodAreSentFirst) {
  Machine& a = machine("a");
  const std::string uid = Store::newUid();
  service.control("POST", "seed", {{"docs", Json::array({{{"uid", uid}}})}});
  DeleteQueue(*a.model->store).add({uid});
  requests();
  a.run();
  const auto sent = requests();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "DELETE /api/v1/docs/" + uid);
  EXPECT_TRUE(DeleteQueue(*a.model->store).uids().empty());
  EXPECT_FALSE(a.model->store->rowFor(uid)) << "the deleted draft must not come back";
}

// A service that answers every call with 503, run after run as the timer and the window's
// activation ask for them: each run ends on its failure line, the last of its requests being
// the preferences, and what waits to be sent stays queued for a later run.
TEST_F(SyncRun, RunAfterRunAgainstAServiceAnswering503EachEndsAndKeepsWhatWaits) {
  Machine& a = machine("a");
  a.model->sync.startSyncing();
  a.settle();
  ASSERT_EQ(a.activations.size(), 1u);
  fail({{"path", "/api/v1/*"}, {"status", 503}, {"code", "unavailable"}, {"count", 100000}});
  a.type(Store::newUid(), "Typed while the service is down");
  const std::string gone = Store::newUid();
  DeleteQueue(*a.model->store).add({gone});
  requests();

  constexpr int kRuns = 12;
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  for (int run = 0; run < kRuns; ++run) {
    a.model->sync.usageAt.reset();
    if (run % 2) a.activations.front()();  // a run and a usage read at once
    else a.model->sync.syncSoon();
    runUntil([&] { return count(lines, "[tvn] sync: run ended: unavailable") == run + 1; });
    a.settle();
  }
  setDiagSink(std::move(previous));

  EXPECT_EQ(count(lines, "[tvn] sync: run ended: unavailable"), kRuns);
  EXPECT_FALSE(a.model->sync.syncingNow());
  const auto sent = requests();
  EXPECT_EQ(count(sent, "GET /api/v1/me/prefs"), kRuns);
  EXPECT_EQ(count(sent, "DELETE /api/v1/docs/" + gone), kRuns);
  EXPECT_EQ(count(sent, "GET /api/v1/sync/changes"), 0);
  EXPECT_EQ(DeleteQueue(*a.model->store).uids(), std::vector<std::string>{gone});
  EXPECT_EQ(a.model->store->pendingCount(), 1);
}

TEST_F(SyncRun, StartingTwiceWatchesActivationOnceAndActivationAsksForARun) {
  Machine& a = machine("a");
  a.model->sync.startSyncing();
  runUntil([&] { return !a.model->sync.syncing; });
  a.model->sync.startSyncing();
  runUntil([&] { return !a.model->sync.syncing; });
  a.model->sync.signedOutByServer();
  a.model->sync.syncStatus = SyncStatus::synced;
  a.model->sync.startSyncing();
  runUntil([&] { return !a.model->sync.syncing; });
  ASSERT_EQ(a.activations.size(), 1u);
  requests();
  a.model->sync.usageAt = std::nullopt;
  a.activations.front()();
  runUntil([&] {
    const auto sent = service.control("GET", "requests")["requests"];
    return sent.size() >= 2 && !a.model->sync.syncing;
  });
  const auto sent = requests();
  EXPECT_GE(count(sent, "GET /api/v1/sync/changes"), 1);
  EXPECT_GE(count(sent, "GET /api/v1/me/usage"), 1);
}

}  // namespace
}  // namespace tvn
