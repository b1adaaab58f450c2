// The main road with the stand-in editor page itself: boot, "ready", the store's "get",
// "loaded"; keys typed before the model releases them reach the text; a flush saves them.
#include <gtest/gtest.h>

#include <variant>

#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"

namespace tvn {
namespace {

TEST(MainRoad, TheRealPageBootsLoadsAndSavesWhatWasTypedWhileHeld) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  auto setup = test::fixtureSetup();
  setup.editorRoot.clear();  // the application's own editor folder
  test::ShownEditor editor(setup);
  std::vector<op::Save> saves;
  std::vector<StoreRequest> requests;
  editor.onStore = [&](const StoreRequest& request) -> std::optional<Json> {
    requests.push_back(request);
    if (auto* save = std::get_if<op::Save>(&request)) {
      saves.push_back(*save);
      return Json(true);
    }
    return std::nullopt;
  };
  ASSERT_TRUE(test::runUntil([&] {
    return !editor.messages.empty() && std::holds_alternative<msg::Loaded>(editor.messages.back());
  }));
  EXPECT_TRUE(editor.host->isReady());
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(std::holds_alternative<op::Get>(requests.front()));

  ASSERT_TRUE(keyboard.focus(editor.window));
  gtk_widget_grab_focus(GTK_WIDGET(editor.host->webView()));
  for (const char* key : {"h", "i"}) keyboard.tap(key);
  ASSERT_TRUE(test::runUntil([&] { return editor.host->heldKeys() == 2; }));

  editor.host->releaseKeys();  // what the model does on "loaded"
  ASSERT_TRUE(test::runUntil([&] { return !editor.host->holdingKeys(); }));
  ASSERT_TRUE(test::runUntil([&] {
    test::wait(editor.host->flush());
    return !saves.empty() && saves.back().title == "hi";
  })) << (saves.empty() ? std::string("no save") : saves.back().title);
  EXPECT_EQ(saves.back().uid, "abcdefghijkm");
}

}  // namespace
}  // namespace tvn
