#include "views/window/key_hold.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"

namespace tvn {
namespace {

class HeldKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!keyboard_.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
    editor_ = std::make_unique<test::ShownEditor>(test::fixtureSetup());
    ASSERT_TRUE(editor_->waitReady());
    ASSERT_TRUE(keyboard_.focus(editor_->window));
    gtk_widget_grab_focus(GTK_WIDGET(editor_->host->webView()));
  }

  Json pageKeys() { return editor_->eval("window.keys").value_or(Json::array()); }

  // Waits until the page has seen a Control press typed after everything else, so every
  // earlier press has been through the host.
  void settle() {
    keyboard_.tap("x", true);
    ASSERT_TRUE(test::runUntil([&] {
      auto keys = pageKeys();
      return !keys.empty() && keys.back() == "ctrl+x";
    }));
  }

  test::FakeKeyboard keyboard_;
  std::unique_ptr<test::ShownEditor> editor_;
};

TEST_F(HeldKeys, ControlPassesAtOnceAndHeldKeysReplayInOrderAfterLoaded) {
  ASSERT_TRUE(editor_->host->holdingKeys());
  for (const char* key : {"a", "b", "c"}) keyboard_.tap(key);
  settle();
  EXPECT_EQ(editor_->host->heldKeys(), 3u);
  EXPECT_EQ(pageKeys(), Json{"ctrl+x"});

  editor_->host->releaseKeys();
  ASSERT_TRUE(test::runUntil([&] { return pageKeys().size() == 4; }));
  EXPECT_EQ(pageKeys(), (Json{"ctrl+x", "a", "b", "c"}));
  EXPECT_FALSE(editor_->host->holdingKeys());

  keyboard_.tap("d");  // no longer held
  EXPECT_TRUE(test::runUntil([&] { return pageKeys().size() == 5; }));
  EXPECT_EQ(pageKeys().back(), "d");
}

TEST_F(HeldKeys, TheFiveHundredAndFirstPressIsDropped) {
  for (int i = 0; i < 500; ++i) keyboard_.tap("a");
  keyboard_.tap("b");
  settle();
  EXPECT_EQ(editor_->host->heldKeys(), KeyHold::kLimit);

  editor_->host->releaseKeys();
  ASSERT_TRUE(test::runUntil([&] { return pageKeys().size() == 501; }));
  auto keys = pageKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), Json("a")), 500);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), Json("b")), 0);
}

TEST_F(HeldKeys, NothingHeldReleasesWithoutAskingThePage) {
  editor_->eval("(window.tvnMac.focus = () => { window.focusAsked = true; }, true)");
  editor_->host->releaseKeys();
  EXPECT_FALSE(editor_->host->holdingKeys());  // at once, no page call
  editor_->eval("0");
  EXPECT_EQ(editor_->eval("window.focusAsked"), std::nullopt);
}

}  // namespace
}  // namespace tvn
