// The whole road of an edit with the real model, web view and stand-in page: the page boots,
// asks the store, reports "loaded"; what the user types is saved in SQLite, and a model
// started again on the same folders hands the page the saved draft.
#include <gtest/gtest.h>

#include <filesystem>

#include "../common/temp_home.h"
#include "fake_keyboard.h"
#include "gui_support.h"
#include "model/app_model.h"
#include "model/page_wire.h"

namespace tvn {
namespace {

struct ShownModel {
  ShownModel() {
    ModelServices services;
    services.makeEditor = [this](const BootInputs& boot, auto current, PageLinks links) {
      auto made = std::make_unique<EditorHost>(EditorHost::Setup{boot, {}, {}}, std::move(links));
      made->bootState = std::move(current);
      host = made.get();
      return made;
    };
    model = std::make_unique<AppModel>(std::move(services));
    holder = std::make_unique<WebViewHost>(host->widget());
    window.set_default_size(800, 600);
    window.set_child(*holder);
    window.present();
  }
  ~ShownModel() {
    window.unset_child();
    holder.reset();
    model.reset();
    window.hide();
  }

  std::unique_ptr<AppModel> model;
  EditorHost* host = nullptr;
  Gtk::Window window;
  std::unique_ptr<WebViewHost> holder;
};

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

}  // namespace
}  // namespace tvn
