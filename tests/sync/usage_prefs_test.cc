// Usage, quota and plan, and the preference sync, against the stand-in service: the two
// throttles, the notices once per account, the time zone checked against the system's
// database, the debounced push and the account's preferences applied only with nothing
// queued.
#include <gtest/gtest.h>

#include "model/l10n.h"
#include "model/prefs.h"
#include "platform/defaults.h"
#include "sync_machines.h"

namespace tvn {
namespace {

using testing::finish;
using testing::Machine;
using testing::runUntil;
using testing::SyncAccount;

// Fixture for the usage tests, and through PrefsSync for the preference tests: one machine, made
// after the base class has set up its account, that each test drives through its sync object.
class Usage : public SyncAccount {
 protected:
  void SetUp() override {
    SyncAccount::SetUp();
    m = &machine("a");
  }
  void seed(Json quota) { service.control("POST", "seed", {{"quota", std::move(quota)}}); }
  // Counts the usage fetches logged since the log was last read. Reading it through requests()
  // also empties it, so a second call in a row returns 0, and tests call requests() alone to drop
  // what came before.
  int usageRequests() {
    int n = 0;
    for (const auto& r : requests()) n += r == "GET /api/v1/me/usage";
    return n;
  }
  void refresh(bool force) { finish(m->model->sync.refreshUsage(force)); }
  Machine* m = nullptr;
};

// An ordinary refresh with a known quota is skipped at 300 s and fetches at 700 s. A forced one
// has a shorter wait: skipped at 30 s, fetching at 300 s. An unknown quota lets even an ordinary
// refresh through at 30 s.
TEST_F(Usage, TheThrottlesSkipRecentFetches) {
  auto& sync = m->model->sync;
  const double now = sync.monotonicSeconds();
  struct Case {
    bool force;
    std::optional<double> ago;  // since the last fetch
    bool quotaKnown;
    int fetched;
  };
  for (const Case c :
       {Case{false, 300, true, 0}, Case{true, 300, true, 1}, Case{true, 30, true, 0},
        Case{false, 30, false, 1}, Case{false, 700, true, 1}, Case{true, std::nullopt, false, 1}}) {
    SCOPED_TRACE(::testing::PrintToString(c.force) + " " + ::testing::PrintToString(c.ago));
    sync.quota = c.quotaKnown ? std::optional<Json>(Json{{"unlimited", true}}) : std::nullopt;
    sync.usageAt = c.ago ? std::optional<double>(now - *c.ago) : std::nullopt;
    requests();
    refresh(c.force);
    EXPECT_EQ(usageRequests(), c.fetched);
  }
  // A reply without a quota leaves it unknown, so the next ordinary refresh fetches again.
  fail({{"path", "/api/v1/me/usage"},
        {"status", 200},
        {"type", "application/json"},
        {"text", R"({"plan": {"id": "free"}})"}});
  // The last case has just fetched, so without this the ordinary refresh could be throttled and
  // the reply above never be asked for.
  sync.usageAt = std::nullopt;
  refresh(false);
  EXPECT_FALSE(sync.quota());
  requests();
  refresh(false);
  EXPECT_EQ(usageRequests(), 1);
}

// The rows build on each other, so their order matters: 79 of 100 leaves 21 and is silent, 80
// leaves 20 and warns, 85 is silent because the warning was shown. Used up is remembered apart
// from low, so it still shows once, whether the reply gives the remainder or the used count.
TEST_F(Usage, LowAndUsedUpNoticesShowOncePerAccount) {
  auto& sync = m->model->sync;
  struct Case {
    Json quota;
    std::optional<std::string> notice;
  };
  const std::string low20 = t("pencil.quota.low", {{"count", "20"}}, 20);
  for (const auto& c : {Case{{{"limit", 100}, {"used", 79}}, std::nullopt},
                        Case{{{"limit", 100}, {"used", 80}}, low20},
                        Case{{{"limit", 100}, {"used", 85}}, std::nullopt},  // seen already
                        Case{{{"limit", 100}, {"remaining", 0}}, t("pencil.quota.used_up")},
                        Case{{{"limit", 100}, {"used", 100}}, std::nullopt},
                        Case{{{"unlimited", true}, {"limit", 100}, {"used", 100}}, std::nullopt}}) {
    SCOPED_TRACE(c.quota.dump());
    // Cleared so that a notice left by the row before can't pass for this row's.
    m->model->notice = std::nullopt;
    seed(c.quota);
    // Even a forced refresh is throttled right after another, and the new quota would not be read.
    sync.usageAt = std::nullopt;
    refresh(true);
    EXPECT_EQ(m->model->notice(), c.notice);
    if (c.notice) {
      EXPECT_EQ(m->model->noticeAction(), t("pencil.quota.learn"));
    }
  }
  EXPECT_TRUE(Defaults::getBool("quotaSeen.out.ann@example.com").value_or(false));
  EXPECT_FALSE(sync.quotaLimited()) << "an unlimited quota has no limit";
  EXPECT_EQ(m->page->argsOf("setQuota").back()["quota"]["unlimited"], true)
      << "the page still gets the quota";
}

TEST_F(Usage, PlanAndZoneFollowTheReply) {
  auto& sync = m->model->sync;
  service.control("POST", "seed",
                  {{"plan", {{"id", "pro"}, {"name", "Pro"}}}, {"zone", "Europe/Berlin"}});
  refresh(true);
  EXPECT_EQ(sync.planLabel(), "Pro");
  EXPECT_EQ(sync.accountZone(), "Europe/Berlin");
  EXPECT_EQ(Defaults::getString("account.zone"), "Europe/Berlin");
  // An unknown name, a path that climbs and an absolute path are each refused, and the zone
  // already held is kept rather than cleared.
  for (const char* zone : {"Mars/Olympus", "../../etc/passwd", "/usr/share/zoneinfo/UTC"}) {
    service.control("POST", "seed", {{"zone", zone}});
    sync.usageAt = std::nullopt;
    refresh(true);
    EXPECT_EQ(sync.accountZone(), "Europe/Berlin") << zone;
  }

  struct Case {
    std::optional<std::string> id, name;
    std::optional<std::string> label;
  };
  // The free plan's label is the app's own text, whatever name the service sends. A name with an
  // empty or missing id also counts as free, while a paid id without a name, or neither of them,
  // gives no label.
  for (const auto& c :
       {Case{"pro", std::nullopt, std::nullopt}, Case{"free", "Gold", t("app.plan.free")},
        Case{"", "Gold", t("app.plan.free")}, Case{std::nullopt, "Gold", t("app.plan.free")},
        Case{std::nullopt, std::nullopt, std::nullopt}}) {
    sync.planId = c.id;
    sync.planName = c.name;
    EXPECT_EQ(sync.planLabel(), c.label) << c.id.value_or("-") << " " << c.name.value_or("-");
  }
  sync.planId = "pro";
  sync.account = std::nullopt;
  EXPECT_FALSE(sync.planLabel());
}

class PrefsSync : public Usage {};

TEST_F(PrefsSync, ABurstOfChangesGoesOutAsOnePatchWithTheLastValue) {
  auto& prefs = m->model->preferences.prefs;
  requests();
  for (const char* size : {"s", "m", "l"}) {
    // Preferences are changed by editing a copy and assigning it back; each assignment queues the
    // change, so the loop makes three within one delay.
    Prefs p = prefs();
    p.size = size;
    prefs = p;
  }
  runUntil([&] { return Prefs::pending().empty(); });
  std::vector<Json> patches;
  // The full log is read here because requests() gives only method and path, and the check needs
  // the body.
  const Json log = service.control("GET", "requests");
  for (const auto& r : log["requests"])
    if (r["method"] == "PATCH" && r["path"] == "/api/v1/me/prefs")
      patches.push_back(Json::parse(r["body"].get<std::string>()));
  ASSERT_EQ(patches.size(), 1u);
  // The patch holds just the key that changed, not the whole set of preferences.
  EXPECT_EQ(patches[0], Json({{"size", "l"}}));
  EXPECT_EQ(state()["prefs"]["size"], "l");
}

TEST_F(PrefsSync, TheAccountsPreferencesApplyOnlyWithNothingQueued) {
  auto& prefs = m->model->preferences.prefs;
  service.control("POST", "seed", {{"prefs", {{"theme", "ink"}, {"font", "comic"}}}});
  m->run();
  EXPECT_EQ(prefs().theme, "ink");
  EXPECT_EQ(prefs().font, "serif") << "a value the editor does not know is ignored";
  EXPECT_TRUE(Prefs::pending().empty()) << "applied, not queued to be sent back";

  // A local change waits; its push fails, so the run ends and the service's theme stays out.
  m->model->preferences.prefsPushDelay = std::chrono::milliseconds(60000);
  // With the timed push a minute away, the run itself has to send this change. The failure set
  // below is used up by the first run, so the second one gets through.
  Prefs local = prefs();
  local.theme = "warm";
  prefs = local;
  service.control("POST", "seed", {{"prefs", {{"theme", "white"}}}});
  fail({{"path", "/api/v1/me/prefs"}, {"method", "PATCH"}, {"status", 503}});
  requests();
  m->run();
  EXPECT_EQ(prefs().theme, "warm");
  EXPECT_EQ(Prefs::pending(), Json({{"theme", "warm"}}));
  // The changes are not even asked for after the failed push, which is how "white" is kept from
  // replacing the waiting "warm".
  for (const auto& r : requests()) EXPECT_NE(r, "GET /api/v1/sync/changes");
  // The next run sends it first, and then nothing waits: the service now holds ours.
  m->run();
  EXPECT_TRUE(Prefs::pending().empty());
  EXPECT_EQ(state()["prefs"]["theme"], "warm");
  EXPECT_EQ(prefs().theme, "warm");
}

}  // namespace
}  // namespace tvn
