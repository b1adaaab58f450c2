// The whole road of an edit with the real model, web view and stand-in page: the page boots,
// asks the store, reports "loaded"; what the user types is saved in SQLite, and a model
// started again on the same folders hands the page the saved draft.
#include <gtest/gtest.h>

#include <filesystem>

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
  testing::TempHome home;
  testing::StandInService service;
  Account::useServer(service.url());
  Account::useKeyring(std::make_shared<FakeKeyring>());
  auto grant = service.issueToken();
  test::wait(
      Account::save(AccountInfo{grant.token, grant.device, grant.userId, "Ann", "a@x.test"}));
  // The page's "ready" starts syncing with a run of its own; this one follows it.
  auto run = [](ShownModel& shown) {
    test::runUntil([&] { return !shown.model->sync.syncing; });
    test::wait(shown.model->sync.syncNow());
    EXPECT_TRUE(shown.model->sync.lastSync()) << "the run did not finish";
  };

  setenv("TVN_DATA_DIR", (home.root() / "a").c_str(), 1);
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
  auto held = service.control("GET", "state");
  ASSERT_TRUE(held["docs"].contains(uid)) << held.dump();
  EXPECT_EQ(held["docs"][uid]["title"], "hello");

  setenv("TVN_DATA_DIR", (home.root() / "b").c_str(), 1);
  ShownModel b;
  ASSERT_TRUE(test::runUntil([&] { return b.model->navigation.editorShown(); }));
  run(b);
  auto record = b.model->store->record(uid);
  ASSERT_TRUE(record) << "the pull did not bring the draft";
  EXPECT_TRUE(record->yState) << "the page did not take the body";
  b.model->navigation.open(uid);
  ASSERT_TRUE(test::runUntil([&] {
    auto shown = test::wait(b.host->exportAs("txt"));
    return shown && shown->text == "hello";
  }));
  Account::useKeyring(std::make_shared<FakeKeyring>());
}

}  // namespace
}  // namespace tvn
