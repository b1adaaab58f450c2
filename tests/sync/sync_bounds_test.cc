// Sync runs against a service that misbehaves, over real HTTP: a pull that would never end is
// cut short as a failed run that still sends what waits here; failing runs in a row, with
// typing between them, each end; Sync Now always starts a run or says why not; a run that
// outlives its time limit is ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/diag.h"
#include "model/account_menu_entries.h"
#include "model/l10n.h"
#include "sync_machines.h"

namespace tvn {
namespace {

using testing::Machine;
using testing::runUntil;
using SyncBounds = testing::SyncAccount;

int count(const std::vector<std::string>& list, const std::string& item) {
  return static_cast<int>(std::count(list.begin(), list.end(), item));
}

bool anyHas(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Chooses Sync Now in the account menu.
void chooseSyncNow(AppModel& model) {
  const auto entries = AccountMenu::entries(model);
  const auto entry = std::find_if(entries.begin(), entries.end(),
                                  [](const auto& e) { return e.item.title == t("mac.sync.now"); });
  ASSERT_NE(entry, entries.end());
  ASSERT_TRUE(entry->item.enabled && entry->item.handler);
  entry->item.handler();
}

// Every page asks for more and brings nothing: the cursor goes back and forth between two
// values, or climbs by one for as long as the service is asked.
TEST_F(SyncBounds, APullThatWouldNeverEndFailsTheRunAndLocalChangesStillGoOut) {
  auto page = [](int cursor) {
    return R"({"cursor": )" + std::to_string(cursor) + R"(, "more": true, "docs": []})";
  };
  struct Case {
    const char* name;
    std::vector<std::string> pages;
  };
  std::vector<Case> cases{{"circle", {}}, {"climb", {}}};
  for (int i = 0; i < 60; ++i) {
    cases[0].pages.push_back(page(1000 + i % 2));
    cases[1].pages.push_back(page(1000 + i));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine& m = machine(c.name);
    m.run();
    const std::string folder = Store::newUid();
    m.model->store->writeFolder(folder, "Sent anyway", 5, false, false, m.model->clock());
    const std::string draft = Store::newUid();
    m.type(draft, "Typed meanwhile");
    for (const auto& text : c.pages)
      fail({{"path", "/api/v1/sync/changes"},
            {"status", 200},
            {"type", "application/json"},
            {"text", text}});
    requests();
    m.model->sync.lastSync = std::nullopt;
    std::vector<std::string> lines;
    auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
    m.run();
    setDiagSink(std::move(previous));
    service.control("DELETE", "fail");

    EXPECT_LT(count(requests(), "GET /api/v1/sync/changes"), static_cast<int>(c.pages.size()))
        << "the pull went on for as long as the service kept it going";
    EXPECT_FALSE(m.model->sync.lastSync()) << "a pull cut short is a failed run";
    EXPECT_TRUE(anyHas(lines, "[tvn] sync: run ended: ")) << "the failure is logged";
    EXPECT_FALSE(m.model->sync.syncingNow());
    const Json s = state();
    EXPECT_TRUE(s["folders"].contains(folder)) << "the outboxes still went out";
    EXPECT_EQ(m.integer("SELECT COUNT(*) FROM folder_outbox"), 0);
    ASSERT_TRUE(s["docs"].contains(draft)) << "the typed draft still went out";
    EXPECT_EQ(s["docs"][draft]["title"], "Typed meanwhile");

    // Once the service behaves, the next run is whole.
    m.run();
    EXPECT_TRUE(m.model->sync.lastSync());
  }
}

// Replies over the size limit, run after run as the user types and chooses Sync Now: each
// run ends and the next one starts; a Sync Now during a run says so; a run held past its
// time limit is ended and logged, and Sync Now then starts another at once.
TEST_F(SyncBounds, FailingRunsInARowWithTypingBetweenEachEndAndSyncNowAlwaysAnswers) {
  Machine& a = machine("a");
  a.run();
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  const std::string tooLarge = "[tvn] sync: run ended: too_large";
  fail({{"path", "/api/v1/sync/changes"},
        {"method", "GET"},
        {"pad_bytes", Account::ReplyLimit::changes + 1},
        {"count", 3}});
  const std::string uid = Store::newUid();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    a.type(uid, "Take " + std::to_string(run));
    chooseSyncNow(*a.model);
    EXPECT_TRUE(a.model->sync.syncingNow()) << "Sync Now started no run";
    runUntil([&] { return count(lines, tooLarge) == run + 1; });
    a.settle();
  }
  EXPECT_EQ(count(lines, tooLarge), 3);
  EXPECT_FALSE(a.model->sync.syncingNow());

  a.type(uid, "Final take");
  a.model->sync.lastSync = std::nullopt;
  chooseSyncNow(*a.model);
  EXPECT_TRUE(a.model->sync.syncingNow());
  a.settle();
  EXPECT_TRUE(a.model->sync.lastSync());
  EXPECT_EQ(state()["docs"][uid]["title"], "Final take");

  // The preferences' answer is held back well past the run's limit.
  a.model->sync.runLimit = std::chrono::milliseconds(300);
  fail({{"path", "/api/v1/me/prefs"}, {"method", "GET"}, {"stall_ms", 5000}});
  a.model->notice = std::nullopt;
  chooseSyncNow(*a.model);
  ASSERT_TRUE(a.model->sync.syncing);
  chooseSyncNow(*a.model);
  EXPECT_EQ(a.model->notice(), t("sync.busy"));
  runUntil([&] { return !a.model->sync.syncing; });
  EXPECT_TRUE(anyHas(lines, "[tvn] sync: run ended: it did not finish within"));
  EXPECT_FALSE(a.model->sync.syncingNow());

  a.model->sync.runLimit = std::chrono::minutes(10);
  a.model->sync.lastSync = std::nullopt;
  requests();
  chooseSyncNow(*a.model);
  EXPECT_TRUE(a.model->sync.syncingNow());
  a.settle();
  setDiagSink(std::move(previous));
  EXPECT_TRUE(a.model->sync.lastSync()) << "the run after the held one went through";
  EXPECT_GE(count(requests(), "GET /api/v1/sync/changes"), 1);
}

}  // namespace
}  // namespace tvn
