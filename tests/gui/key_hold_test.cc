#include "editor/key_hold.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "gui_support.h"

// Xlib's macros clash with gtkmm's and gtest's names, so it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

namespace tvn {
namespace {

// Real key presses through the X server's test extension, so the events take the same road
// as typing: X server, GDK, the capture-phase controller, the web view.
class FakeKeyboard {
 public:
  FakeKeyboard() {
    if (void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL)) {
      fake_ = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
    }
    auto* display = gdk_display_get_default();
    if (GDK_IS_X11_DISPLAY(display)) x_ = gdk_x11_display_get_xdisplay(display);
  }

  bool usable() const { return fake_ && x_; }

  void focus(Gtk::Window& window) {
    auto* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    test::runUntil([&] { return gdk_surface_get_mapped(surface); });
    XSetInputFocus(x_, gdk_x11_surface_get_xid(surface), RevertToParent, CurrentTime);
    XFlush(x_);
    test::runUntil([&] { return window.is_active(); }, 3000);
  }

  void tap(KeySym symbol, bool control = false) {
    KeyCode ctrl = XKeysymToKeycode(x_, XK_Control_L);
    KeyCode key = XKeysymToKeycode(x_, symbol);
    if (control) fake_(x_, ctrl, True, 0);
    fake_(x_, key, True, 0);
    fake_(x_, key, False, 0);
    if (control) fake_(x_, ctrl, False, 0);
    XFlush(x_);
  }

 private:
  using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
  FakeKey fake_ = nullptr;
  Display* x_ = nullptr;
};

class HeldKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!keyboard_.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
    editor_ = std::make_unique<test::ShownEditor>(test::fixtureSetup());
    ASSERT_TRUE(editor_->waitReady());
    keyboard_.focus(editor_->window);
    gtk_widget_grab_focus(GTK_WIDGET(editor_->host->webView()));
  }

  Json pageKeys() { return editor_->eval("window.keys").value_or(Json::array()); }

  // Waits until the page has seen a Control press typed after everything else, so every
  // earlier press has been through the host.
  void settle() {
    keyboard_.tap(XK_x, true);
    ASSERT_TRUE(test::runUntil([&] {
      auto keys = pageKeys();
      return !keys.empty() && keys.back() == "ctrl+x";
    }));
  }

  FakeKeyboard keyboard_;
  std::unique_ptr<test::ShownEditor> editor_;
};

TEST_F(HeldKeys, ControlPassesAtOnceAndHeldKeysReplayInOrderAfterLoaded) {
  ASSERT_TRUE(editor_->host->holdingKeys());
  for (KeySym key : {XK_a, XK_b, XK_c}) keyboard_.tap(key);
  settle();
  EXPECT_EQ(editor_->host->heldKeys(), 3u);
  EXPECT_EQ(pageKeys(), Json{"ctrl+x"});

  editor_->host->releaseKeys();
  ASSERT_TRUE(test::runUntil([&] { return pageKeys().size() == 4; }));
  EXPECT_EQ(pageKeys(), (Json{"ctrl+x", "a", "b", "c"}));
  EXPECT_FALSE(editor_->host->holdingKeys());

  keyboard_.tap(XK_d);  // no longer held
  EXPECT_TRUE(test::runUntil([&] { return pageKeys().size() == 5; }));
  EXPECT_EQ(pageKeys().back(), "d");
}

TEST_F(HeldKeys, TheFiveHundredAndFirstPressIsDropped) {
  for (int i = 0; i < 500; ++i) keyboard_.tap(XK_a);
  keyboard_.tap(XK_b);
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
