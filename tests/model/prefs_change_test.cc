// A change of the display preferences, from the model's side: what is saved, shown, applied
// and queued for the account, and the debounced sending to the stand-in service.
#include <gtest/gtest.h>

#include "../common/stand_in_service.h"
#include "model_with_page.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using testing::runUntil;

class PrefsChange : public testing::ModelWithPage {
 protected:
  // Arguments of the setPrefs calls the page received, in order, so back() is the latest.
  std::vector<Json> prefsSent() const { return page_->argsOf("setPrefs"); }
  // Gives JSON null when no queue is stored, which differs from an empty object.
  Json pending() const { return Defaults::getJson("prefs.pending").value_or(Json()); }
};

TEST_F(PrefsChange, AnEqualValueChangesNothing) {
  model_->preferences.prefs = Prefs{};
  EXPECT_FALSE(Defaults::contains("prefs"));
  EXPECT_TRUE(prefsSent().empty());
  EXPECT_TRUE(appearances_.empty());

  // Signed in as well, because changes are not queued while signed out and the first half alone
  // would prove nothing about the queue.
  signIn("tok");
  model_->preferences.prefs = Prefs{};
  EXPECT_FALSE(Defaults::contains("prefs.pending"));
}

TEST_F(PrefsChange, ANewValueIsSavedShownAndApplied) {
  struct Case {
    std::string theme;
    std::string appearance;
  };
  // Each theme differs from the one before it, starting from the default "white", so each
  // assignment is a real change.
  const Case cases[] = {
      {"ink", "dark"}, {"system", "system"}, {"warm", "light"}, {"sepia", "light"}};
  for (const auto& c : cases) {
    Prefs prefs = model_->preferences.prefs();
    prefs.theme = c.theme;
    model_->preferences.prefs = prefs;
    EXPECT_EQ(Prefs::load(), prefs) << c.theme;
    ASSERT_FALSE(prefsSent().empty());
    EXPECT_EQ(prefsSent().back()["prefs"], prefs.forWeb()) << c.theme;
    EXPECT_EQ(appearances_.back(), c.appearance) << c.theme;
  }
}

TEST_F(PrefsChange, ChangesWhileSignedOutAreNeverQueued) {
  Prefs prefs;
  prefs.font = "mono";
  model_->preferences.prefs = prefs;
  EXPECT_EQ(Prefs::load().font, "mono");
  EXPECT_FALSE(Defaults::contains("prefs.pending"));
}

TEST_F(PrefsChange, TheAccountGetsTheModeButNotTheTypewriterFlag) {
  signIn("tok");
  model_->preferences.prefsPushDelay = std::chrono::hours(1);  // only the queue is looked at here
  Prefs prefs;
  prefs.typewriterMode = "always";
  model_->preferences.prefs = prefs;
  // The page gets a flag worked out from the mode, while the queue holds the mode alone.
  EXPECT_EQ(prefsSent().back()["prefs"]["typewriter"], true);
  EXPECT_EQ(pending(), (Json{{"typewriter_mode", "always"}}));

  prefs.typewriterMode = "off";  // the same field again: only the last value waits
  model_->preferences.prefs = prefs;
  EXPECT_EQ(pending(), (Json{{"typewriter_mode", "off"}}));
}

TEST_F(PrefsChange, TheAccountsOwnPreferencesAreNotSentBack) {
  signIn("tok");
  model_->preferences.prefsPushDelay = std::chrono::hours(1);
  // While this flag is up, a change is saved and shown but not queued; otherwise values received
  // from the account would go straight back to it. It must be raised before the assignment.
  model_->sync.applyingAccountPrefs = true;
  model_->preferences.prefs =
      model_->preferences.prefs().merging({{"size", "xl"}, {"focus_paragraph", true}});
  model_->sync.applyingAccountPrefs = false;

  EXPECT_TRUE(Prefs::load().focusParagraph);
  // "xl" is not an allowed size, so merging keeps "m" and takes just the other key.
  EXPECT_EQ(Prefs::load().size, "m");
  EXPECT_EQ(prefsSent().back()["prefs"]["focus_paragraph"], true);
  EXPECT_FALSE(Defaults::contains("prefs.pending"));
}

class PrefsPush : public PrefsChange {
 protected:
  void SetUp() override {
    PrefsChange::SetUp();
    Account::useServer(service_.url());
    auto grant = service_.issueToken();
    signIn(grant.token, grant.userId);
    userId_ = grant.userId;
  }

  // Reads the service's request log, which also holds requests it answered with an error. Each
  // body is logged as text and has to be parsed again.
  std::vector<Json> patches() const {
    std::vector<Json> out;
    const Json log = service_.control("GET", "requests");
    for (const auto& r : log["requests"]) {
      if (r["method"] == "PATCH" && r["path"] == "/api/v1/me/prefs")
        out.push_back(Json::parse(r["body"].get<std::string>()));
    }
    return out;
  }

  Json accountPrefs() const {
    return service_.control("GET", "state?user_id=" + std::to_string(userId_))["prefs"];
  }

  // Edits a copy and assigns it whole, since the assignment is what triggers saving and queueing.
  void change(const std::function<void(Prefs&)>& edit) {
    Prefs prefs = model_->preferences.prefs();
    edit(prefs);
    model_->preferences.prefs = prefs;
  }

  testing::StandInService service_;
  int64_t userId_ = 0;
};

TEST_F(PrefsPush, ChangesCloseTogetherGoInOneSendingHalfASecondAfterTheLast) {
  change([](Prefs& p) { p.size = "l"; });
  runFor(200);
  change([](Prefs& p) { p.theme = "ink"; });
  const auto second = g_get_monotonic_time();
  EXPECT_EQ(pending(), (Json{{"size", "l"}, {"theme", "ink"}}));

  // This is about 600 ms after the first change and 400 ms after the second. If the second change
  // did not restart the wait, the first one's half second would already have run out.
  runFor(400);
  EXPECT_TRUE(patches().empty()) << "sent before the half second after the last change";

  runUntil([&] { return !Defaults::contains("prefs.pending"); });
  // The clock counts in microseconds, so 500'000 is half a second.
  EXPECT_GE(g_get_monotonic_time() - second, 500'000);
  EXPECT_EQ(patches(), (std::vector<Json>{{{"size", "l"}, {"theme", "ink"}}}));
  EXPECT_EQ(accountPrefs()["size"], "l");
  EXPECT_EQ(accountPrefs()["theme"], "ink");
}

TEST_F(PrefsPush, AFailedSendingKeepsTheQueueForTheNextOne) {
  // One request fails with status 500; the next one is answered normally.
  service_.control("POST", "fail", {{"path", "/api/v1/me/prefs"}, {"status", 500}, {"count", 1}});
  model_->preferences.prefsPushDelay = std::chrono::milliseconds(10);
  change([](Prefs& p) { p.width = "s"; });
  runUntil([&] { return patches().size() == 1; });
  // The request may be logged before its answer is handled, so the model gets a little longer
  // before the queue is checked.
  runFor(50);
  EXPECT_EQ(pending(), (Json{{"width", "s"}}));

  change([](Prefs& p) { p.para = "indent"; });
  runUntil([&] { return !Defaults::contains("prefs.pending"); });
  // The kept change travels with the new one in a single request.
  EXPECT_EQ(patches().back(), (Json{{"width", "s"}, {"para", "indent"}}));
}

TEST_F(PrefsPush, ASendingKeepsWhatChangedWhileItWasUnderWay) {
  Prefs::queue({{"size", "l"}});
  bool done = false;
  // The task and the flag are passed as parameters because a coroutine keeps its parameters in its
  // own frame, while the lambda object is gone once this statement ends.
  [](Task<void> push, bool& over) -> Task<void> {
    co_await push;
    over = true;
  }(model_->sync.pushPrefs(), done)
                                         .detach();
  Prefs::queue({{"size", "s"}, {"font", "sans"}});  // while the request is on its way
  runUntil([&] { return done; });
  ASSERT_TRUE(done);
  EXPECT_EQ(patches(), (std::vector<Json>{{{"size", "l"}}}));
  // "size" went out as "l" but is now "s", so it stays queued, as does "font", which was not in
  // the request.
  EXPECT_EQ(pending(), (Json{{"size", "s"}, {"font", "sans"}}));
}

TEST_F(PrefsPush, NothingIsSentWhileSignedOutOrWithAnEmptyQueue) {
  // Signed in here, but nothing is queued. Below it is the other way round, and the queue must
  // survive.
  EXPECT_FALSE(testing::finish(model_->sync.pushPrefs()));
  model_->sync.account = std::nullopt;
  Prefs::queue({{"size", "l"}});
  EXPECT_FALSE(testing::finish(model_->sync.pushPrefs()));
  EXPECT_TRUE(patches().empty());
  EXPECT_EQ(pending(), (Json{{"size", "l"}}));
}

}  // namespace
}  // namespace tvn
