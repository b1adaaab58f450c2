/*
 * Posts messages to the model as the editor page would, then checks the resulting sync, session
 * and navigation state, the notices, the stored defaults and the calls made back to the page. The
 * checks follow each post without running the event loop, so they rely on messages being handled
 * at once. State carries over within a test, so the order of the messages is part of what is
 * tested. The last fixture runs the feedback command instead, which depends on the same account
 * state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "model/app_model.h"
#include "model/l10n.h"
#include "model_with_page.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

class EditorMessages : public testing::ModelWithPage {
 protected:
  // The type is written after the body is given, so it wins over a "type" already in it. The body
  // is taken by value and the caller's object stays as it was.
  void send(const std::string& type, Json body = Json::object()) {
    body["type"] = type;
    page_->post(body);
  }

  // Sets the account directly, so signing in starts nothing by itself. The address matters: it is
  // part of the key under which quota notices are remembered.
  void signIn() { model_->sync.account = AccountInfo{"token", 1, 7, "Ada", "ada@example.com"}; }

  // Counts from the start of the test, so callers compare with an earlier value and not with a
  // fixed number.
  size_t loads() const { return page_->argsOf("load").size(); }
};

TEST_F(EditorMessages, ReadyHandsTheCurrentDraftOnlyWhenThePageHasAnother) {
  size_t before = loads();
  // The page already holds this draft, and loading it again would be needless. A "ready" that
  // names no draft gets the current one.
  send("ready", {{"uid", model_->navigation.currentUid()}});
  EXPECT_EQ(loads(), before);
  send("ready");
  EXPECT_EQ(loads(), before + 1);
  EXPECT_FALSE(model_->sync.syncTimer.has_value());  // signed out: no syncing starts
  signIn();
  // No load is needed here either, yet the message still starts the sync timer now that there is
  // an account.
  send("ready", {{"uid", model_->navigation.currentUid()}});
  EXPECT_TRUE(model_->sync.syncTimer.has_value());
}

TEST_F(EditorMessages, LoadedReleasesKeysAndShowsTheEditorOnce) {
  send("loaded");
  EXPECT_EQ(page_->keysReleased, 1);
  EXPECT_TRUE(model_->navigation.editorShown());
  // Keys are released on each load, not just the first, or typing after a later load would stay
  // held back.
  send("loaded");
  EXPECT_EQ(page_->keysReleased, 2);
}

TEST_F(EditorMessages, SyncStateFollowsOnlyTheOpenDraftWhileSignedIn) {
  const std::string uid = model_->navigation.currentUid();
  send("sync", {{"uid", uid}, {"state", "offline"}});
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::local);  // signed out: ignored
  signIn();
  // The account is there now, so it is the foreign uid alone that makes this message count for
  // nothing.
  send("sync", {{"uid", "zzzzzzzzzzz2"}, {"state", "offline"}});
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::local);
  send("sync", {{"uid", uid}, {"state", "offline"}, {"here", {"Ada", "Bo"}}});
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::offline);
  EXPECT_EQ(model_->session.here(), (std::vector<std::string>{"Ada", "Bo"}));
  // An unknown state counts as synced. The list of people is replaced as well, and an entry that
  // is not text is left out, which empties it.
  send("sync", {{"uid", uid}, {"state", "weird"}, {"here", {1}}});
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::synced);
  EXPECT_TRUE(model_->session.here().empty());
  // Starts the timer first, so that its absence below shows that "signed-out" stopped it.
  model_->sync.startSyncing();
  send("sync", {{"uid", uid}, {"state", "signed-out"}});
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::signedOut);
  EXPECT_FALSE(model_->sync.syncTimer.has_value());
}

TEST_F(EditorMessages, PageTextsAreKeptOnlyWithinTheirLimits) {
  struct Case {
    const char* type;
    const char* key;
    size_t limit;
  };
  for (const Case& c : {Case{"sessionSettings", "session.settings", 4095},
                        Case{"logPending", "log.pending", 65535}}) {
    // Multi-byte characters count with their UTF-8 length: "é" is two bytes.
    std::string fits = std::string(c.limit - 2, 'a') + "é";
    send(c.type, {{"json", fits}});
    EXPECT_EQ(Defaults::getString(c.key), fits) << c.type;
    // For the limit 4095, the first text is 4093 letters plus a two-byte one: exactly 4095 bytes.
    // One more letter makes 4096 bytes but only 4095 characters, so a limit counted in characters
    // would let it through. The text kept before stays whole; the longer one is not cut to fit.
    send(c.type, {{"json", fits + "a"}});
    EXPECT_EQ(Defaults::getString(c.key), fits) << c.type << ": a longer text is ignored";
  }
}

TEST_F(EditorMessages, StatsPanelReadingAndTyping) {
  // Without a uid the counts are taken as the open draft's. The fraction is cut off, so 2.9
  // becomes 2, a count that is not a number becomes 0, and the missing hint becomes empty.
  send("stats", {{"title", "T"}, {"words", 12}, {"sel", 2.9}, {"chars", "x"}});
  EXPECT_EQ(model_->navigation.liveTitle(), "T");
  EXPECT_EQ(model_->navigation.liveHint(), "");
  EXPECT_EQ(model_->navigation.stats().words, 12);
  EXPECT_EQ(model_->navigation.stats().sel, 2);
  EXPECT_EQ(model_->navigation.stats().chars, 0);
  // Counts of another draft than the open one are late ones of the draft just left.
  send("stats", {{"uid", "zzzzzzzzzzz9"}, {"title", "Left"}, {"words", 3}});
  EXPECT_EQ(model_->navigation.liveTitle(), "T");
  EXPECT_EQ(model_->navigation.stats().words, 12);
  send("stats", {{"uid", model_->navigation.currentUid()}, {"title", "Open"}, {"words", 4}});
  EXPECT_EQ(model_->navigation.liveTitle(), "Open");
  EXPECT_EQ(model_->navigation.stats().words, 4);
  send("panel", {{"kind", "outline"}});
  EXPECT_EQ(model_->session.panelOpen(), "outline");
  // A panel message without a kind means that the panel was closed.
  send("panel");
  EXPECT_FALSE(model_->session.panelOpen().has_value());
  send("reading", {{"on", true}});
  EXPECT_TRUE(model_->session.reading());
  EXPECT_FALSE(model_->notice().has_value());
  // Only a stop that carries a failure gives a notice; the plain start above gave none.
  send("reading", {{"on", false}, {"failed", "synthesis-failed"}});
  EXPECT_FALSE(model_->session.reading());
  EXPECT_EQ(model_->notice(), t("editor.read_aloud_failed"));
  send("reading", {{"on", true}});
  int fades = 0;
  model_->navigation.toolbarFade.connect([&](bool) { ++fades; });
  model_->navigation.inFocus.init(true);
  send("typing");
  EXPECT_FALSE(model_->navigation.typing);  // focus mode keeps the toolbar as it is
  model_->navigation.inFocus.init(false);
  send("typing");
  send("typing");
  EXPECT_TRUE(model_->navigation.typing);
  // Two typing messages came after focus mode ended, but the second found typing already on, so
  // the toolbar was told once.
  EXPECT_EQ(fades, 1);
  // Has no check after it: the test passes as long as an unknown type is ignored without an
  // exception.
  send("no.such.message");
}

// A merge says which kind it was; keeping both versions of a passage names the draft.
TEST_F(EditorMessages, AMergeKeepingBothVersionsSaysSoWithTheDraftsTitle) {
  const std::string uid = Store::newUid();
  // The notice takes the title from the store, so the draft must be saved before the merge is
  // announced.
  ASSERT_EQ(page_->store({{"op", "save"}, {"uid", uid}, {"state", "e30="}, {"title", "Plans"}}),
            Json(true));
  struct Case {
    Json body;
    std::string notice;
  };
  // Without "both" the general text is shown. With it the title is looked up, and a uid that is
  // not stored falls back to the name of a new draft.
  for (const Case& c :
       {Case{Json::object(), t("mac.sync.merged")},
        Case{{{"uid", uid}, {"both", true}}, t("sync.kept_both", {{"title", "Plans"}})},
        Case{{{"uid", Store::newUid()}, {"both", true}},
             t("sync.kept_both", {{"title", t("editor.new")}})}}) {
    // Cleared so that a notice left by the round before cannot pass for this one.
    model_->notice = std::nullopt;
    send("merged", c.body);
    EXPECT_EQ(model_->notice(), c.notice) << c.body.dump();
  }
}

TEST_F(EditorMessages, QuotaNoticesComeOncePerAccountAndKind) {
  signIn();
  send("quota", {{"quota", {{"limit", 100}, {"used", 79}}}});
  EXPECT_FALSE(model_->notice().has_value());  // 21 left, above a fifth: no notice
  ASSERT_FALSE(page_->argsOf("setQuota").empty());
  // Exactly 20 of 100 left is a fifth, and that already counts as low.
  send("quota", {{"quota", {{"limit", 100}, {"used", 80}}}});
  ASSERT_TRUE(model_->notice().has_value());
  model_->notice = std::nullopt;
  send("quota", {{"quota", {{"limit", 100}, {"used", 90}}}});
  EXPECT_FALSE(model_->notice().has_value());  // low was seen already
  // What is left can also be given directly. Running out is a kind of its own, so it is announced
  // although the low notice was already shown.
  send("quota", {{"quota", {{"limit", 100}, {"remaining", 0}}}});
  EXPECT_TRUE(model_->notice().has_value());
  EXPECT_EQ(Defaults::getBool("quotaSeen.out.ada@example.com"), true);
  model_->notice = std::nullopt;
  // All 100 are used, yet "unlimited" overrides the numbers and no limit is reported.
  send("quota", {{"quota", {{"unlimited", true}, {"limit", 100}, {"used", 100}}}});
  EXPECT_FALSE(model_->sync.quotaLimited().has_value());
  EXPECT_FALSE(model_->notice().has_value());
  // A message without a quota clears the one that was kept.
  send("quota");
  EXPECT_FALSE(model_->sync.quota().has_value());
}

}  // namespace
}  // namespace tvn

namespace tvn {
namespace {

class Feedback : public testing::ModelWithPage {};

TEST_F(Feedback, OpensTheFormWhenSignedInAndTheContactPageOtherwise) {
  std::vector<std::string> opened;
  // Records the address instead of opening a browser.
  model_->navigation.openURL = [&](const std::string& url) { opened.push_back(url); };
  model_->commands.run("help.feedback");
  EXPECT_FALSE(model_->navigation.feedbackSheet());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("/contact?topic=desktop"), std::string::npos);
  model_->sync.account = AccountInfo{"token", 1, 7, "Ada", "ada@example.com"};
  model_->commands.run("help.feedback");
  EXPECT_TRUE(model_->navigation.feedbackSheet());
  // Still the one address from before signing in: the form replaces the contact page and does not
  // open beside it.
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace tvn
