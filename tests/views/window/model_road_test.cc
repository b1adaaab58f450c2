// The whole road of an edit with the real model, web view and stand-in page: the page boots,
// asks the store, reports "loaded"; what the user types is saved in SQLite, and a model
// started again on the same folders hands the page the saved draft; edits of one draft on
// two machines meet through the stand-in service and are merged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../common/stand_in_service.h"
#include "../../common/temp_home.h"
#include "account/account.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "model/page_wire.h"
#include "platform/keyring_fake.h"
#include "../../gui/shown_model.h"

namespace tvn {
namespace {

using test::ShownModel;

// The stand-in service with one account, saved as a finished sign-in leaves it, and a home
// in which each machine the test starts has a data folder of its own.
struct SignedInHome {
  SignedInHome() {
    Account::useServer(service.url());
    Account::useKeyring(std::make_shared<FakeKeyring>());
    auto grant = service.issueToken();
    test::wait(
        Account::save(AccountInfo{grant.token, grant.device, grant.userId, "Ann", "a@x.test"}));
  }
  ~SignedInHome() { Account::useKeyring(std::make_shared<FakeKeyring>()); }
  // The machine made next keeps its data in the folder of this name.
  void next(const char* machine) { setenv("TVN_DATA_DIR", (home.root() / machine).c_str(), 1); }

  testing::TempHome home;
  testing::StandInService service;
};

// The page's "ready" starts syncing with a run of its own; this one follows it.
void run(ShownModel& shown) {
  test::runUntil([&] { return !shown.model->sync.syncing; });
  test::wait(shown.model->sync.syncNow());
  EXPECT_TRUE(shown.model->sync.lastSync()) << "the run did not finish";
}

// The open draft as its page exports it as plain text.
std::string pageText(ShownModel& shown) {
  auto exported = test::wait(shown.host->exportAs("txt"));
  return exported && exported->text ? *exported->text : "";
}

TEST(ModelRoad, TypedTextIsSavedAndComesBackAtTheNextStart) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  testing::TempHome home;
  std::string uid;
  {
    ShownModel shown;
    ASSERT_TRUE(test::runUntil([&] { return shown.model->navigation.editorShown(); }))
        << "the page never reported loaded";
    uid = shown.model->navigation.currentUid();
    ASSERT_TRUE(keyboard.focus(shown.window));
    gtk_widget_grab_focus(GTK_WIDGET(shown.host->webView()));
    for (const char* key : {"h", "e", "l", "l", "o"}) keyboard.tap(key);
    ASSERT_TRUE(test::runUntil([&] {
      test::wait(shown.host->flush());
      auto row = shown.model->store->rowFor(uid);
      return row && row->title == "hello";
    }));
    EXPECT_EQ(shown.model->library.docs().front().uid, uid);  // the open draft is listed first
  }
  ShownModel again;
  EXPECT_EQ(again.model->navigation.currentUid(), uid);
  auto record = again.model->store->record(uid);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->title, "hello");
  ASSERT_TRUE(test::runUntil([&] { return again.model->navigation.editorShown(); }));
  EXPECT_EQ(again.model->navigation.liveTitle(), "hello");
}

// Two machines signed in to one account of the stand-in service, each with its own data
// folder, model and real page: the body typed on A waits (and the status says so) until A's
// run sends it, arrives in B's store with B's run, and B's editor shows it.
TEST(ModelRoad, ABodyTypedOnOneMachineReachesTheOtherThroughTheService) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  SignedInHome account;
  account.next("a");
  std::string uid;
  {
    ShownModel a;
    ASSERT_TRUE(test::runUntil([&] { return a.model->navigation.editorShown(); }));
    uid = a.model->navigation.currentUid();
    keyboard.focus(a.window);
    gtk_widget_grab_focus(GTK_WIDGET(a.host->webView()));
    for (const char* key : {"h", "e", "l", "l", "o"}) keyboard.tap(key);
    ASSERT_TRUE(test::runUntil([&] {
      test::wait(a.host->flush());
      auto row = a.model->store->rowFor(uid);
      return row && row->title == "hello";
    }));
    EXPECT_EQ(a.model->sync.pendingDrafts(), 1);
    // The title item says what the footer says: the draft waits until the service has it.
    EXPECT_TRUE(test::runUntil([&] { return a.model->sync.syncStatus() == SyncStatus::pending; }))
        << "the page did not report its unsent update";
    EXPECT_EQ(a.model->navigation.statusText(), t("editor.status.saving"));
    run(a);
    EXPECT_EQ(a.model->sync.pendingDrafts(), 0);
    EXPECT_TRUE(test::runUntil([&] { return a.model->sync.syncStatus() == SyncStatus::synced; }));
    EXPECT_TRUE(a.model->store->rowFor(uid)) << "the draft stays";
  }
  auto held = account.service.control("GET", "state");
  ASSERT_TRUE(held["docs"].contains(uid)) << held.dump();
  EXPECT_EQ(held["docs"][uid]["title"], "hello");

  account.next("b");
  ShownModel b;
  ASSERT_TRUE(test::runUntil([&] { return b.model->navigation.editorShown(); }));
  run(b);
  auto record = b.model->store->record(uid);
  ASSERT_TRUE(record) << "the pull did not bring the draft";
  EXPECT_TRUE(record->yState) << "the page did not take the body";
  b.model->navigation.open(uid);
  ASSERT_TRUE(test::runUntil([&] { return pageText(b) == "hello"; }));
}

// Two machines with one synced draft open, each typing in it before either syncs; A's run
// goes first, so B's finds both sides changed. Whether the two edits are in different
// paragraphs or the same one, and whether B still has the draft open, no word of either
// is lost, both machines end with the same text, and B says when both versions of a
// paragraph were kept. The caret stays in the paragraph B was typing in.
TEST(ModelRoad, EditsOfOneDraftOnTwoMachinesAreBothKept) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  SignedInHome account;
  account.next("a");
  ShownModel a;
  account.next("b");
  ShownModel b;
  for (ShownModel* m : {&a, &b}) {
    ASSERT_TRUE(test::runUntil([&] { return m->model->navigation.editorShown(); }));
    m->model->noticeSecond = std::chrono::milliseconds(60000);
  }
  // Moves in a machine's open draft ("ctrl+End": to its end), types there, and waits until
  // its page has the words.
  auto type = [&](ShownModel& m, const std::vector<std::string>& moves, const std::string& words) {
    ASSERT_TRUE(keyboard.focus(m.window));
    gtk_widget_grab_focus(GTK_WIDGET(m.host->webView()));
    for (const std::string& key : moves) {
      const bool control = key.starts_with("ctrl+");
      keyboard.tap(control ? key.substr(5) : key, control);
    }
    keyboard.type(words);
    ASSERT_TRUE(test::runUntil([&] { return pageText(m).find(words) != std::string::npos; }))
        << pageText(m);
  };

  const std::string uid = a.model->navigation.currentUid();
  type(a, {}, "shared draft");
  keyboard.tap("Return");
  keyboard.type("first line");
  keyboard.tap("Return");
  type(a, {}, "second line");
  test::wait(a.host->flush());
  run(a);
  run(b);
  b.model->navigation.open(uid);
  ASSERT_TRUE(test::runUntil([&] {
    return pageText(b) == "shared draft\n\nfirst line\nsecond line";
  })) << pageText(b);
  // Only the test's runs from here on, in its order.
  for (ShownModel* m : {&a, &b})
    if (m->model->sync.syncTimer) m->model->sync.syncTimer->disconnect();

  const std::string kept = t("sync.kept_both", {{"title", "shared draft"}});
  struct Round {
    const char* what;
    std::string onA, onB;  // typed at the end of the draft on A, after the moves on B
    std::vector<std::string> movesOnB;
    bool closedOnB;  // B has gone on to a new draft when its run comes
    const char* text;
    std::string notice;
  };
  const Round rounds[] = {
      {"different paragraphs",
       " alpha",
       " bravo",
       {"ctrl+End", "Up", "End"},
       false,
       "shared draft\n\nfirst line bravo\nsecond line alpha",
       t("mac.sync.merged")},
      {"the same paragraph, closed on B",
       " charlie",
       " delta",
       {"ctrl+End"},
       true,
       "shared draft\n\nfirst line bravo\nsecond line alpha delta\nsecond line alpha charlie",
       kept},
      {"the same paragraph, open on both",
       " echo",
       " foxtrot",
       {"ctrl+End"},
       false,
       "shared draft\n\nfirst line bravo\nsecond line alpha delta\nsecond line alpha charlie "
       "foxtrot\nsecond line alpha charlie echo",
       kept},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.what);
    type(a, {"ctrl+End"}, round.onA);
    type(b, round.movesOnB, round.onB);
    test::wait(a.host->flush());
    test::wait(b.host->flush());
    if (round.closedOnB) {
      b.model->navigation.select(SidebarSel{});
      ASSERT_TRUE(test::runUntil([&] { return pageText(b).empty(); }));
    }
    b.model->notice = std::nullopt;
    run(a);
    run(b);
    run(a);
    EXPECT_EQ(b.model->notice(), round.notice);
    if (round.closedOnB) b.model->navigation.open(uid);
    for (ShownModel* m : {&a, &b})
      EXPECT_TRUE(test::runUntil([&] { return pageText(*m) == round.text; })) << pageText(*m);
    // Both databases hold that text, as the page stores it.
    auto onA = a.model->store->record(uid), onB = b.model->store->record(uid);
    ASSERT_TRUE(onA && onB);
    EXPECT_EQ(onA->yState, onB->yState);
  }
  // B goes on typing where it was: in its own version of the paragraph.
  type(b, {}, " golf");
  EXPECT_EQ(pageText(b),
            "shared draft\n\nfirst line bravo\nsecond line alpha delta\nsecond line alpha charlie "
            "foxtrot golf\nsecond line alpha charlie echo");
}

}  // namespace
}  // namespace tvn
