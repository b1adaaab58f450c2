// The Quick Note panel on a real X server: the hot key as an X11 key event shows it over
// another window, typing and Ctrl+Return store the note and hide it, a failed write keeps
// the text; and `tavrin --quick-note` shows the running program's panel.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "../../common/child_program.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../model/library_fixture.h"
#include "base/diag.h"
#include "model/l10n.h"
#include "platform/gtk/hot_key.h"
#include "views/log/quick_note.h"

// Xlib's macros clash with gtkmm's names, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

namespace tvn {
namespace {

Display* xDisplay() {
  auto* display = gdk_display_get_default();
  return GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

// The window-manager states asked for on an X window.
std::vector<std::string> wmStates(Display* x, Window window) {
  std::vector<std::string> names;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(x, atoms[i]);
      names.emplace_back(name);
      XFree(name);
    }
    XFree(data);
  }
  return names;
}

bool keptAboveEverywhere(Display* x, Window window) {
  auto states = wmStates(x, window);
  auto has = [&](const char* s) {
    return std::find(states.begin(), states.end(), s) != states.end();
  };
  return has("_NET_WM_STATE_ABOVE") && has("_NET_WM_STATE_STICKY");
}

Window xidOf(Gtk::Window& window) {
  return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window.gobj())));
}

// The top-level windows in stacking order, bottom first, that are on screen.
std::vector<Window> viewableStack(Display* x) {
  std::vector<Window> out;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable)
      out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

class QuickNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!keyboard.usable()) GTEST_SKIP() << "needs X11 and the XTest library";
    QuickNote::shared().attach(m, {});
    other.set_title("another window");
    other.set_default_size(300, 200);
    other.present();
    keyboard.focus(other);
  }
  void TearDown() override {
    QuickNote::shared().hide();
    other.destroy();
  }
  QuickNotePanel* panel() { return QuickNote::shared().panel(); }
  bool shown() { return panel() && panel()->get_visible(); }
  bool panelHasKeyboard() {
    return shown() && panel()->is_active() && panel()->field().has_focus();
  }

  testing::Library lib;
  AppModel& m = *lib.model;
  Gtk::Window other;
  test::FakeKeyboard keyboard;
};

TEST_F(QuickNoteTest, TheHotKeyShowsThePanelOverAnotherWindowAndSavingHidesIt) {
  QuickNote::shared().registerHotKey();
  ASSERT_TRUE(HotKey::isRegistered());
  keyboard.chord("n", {"Control_L", "Alt_L"});
  ASSERT_TRUE(test::runUntil([&] { return panelHasKeyboard(); }, 5000));
  Display* x = xDisplay();
  EXPECT_TRUE(keptAboveEverywhere(x, xidOf(*panel())));
  auto stack = viewableStack(x);
  auto at = [&](Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
  EXPECT_GT(at(xidOf(*panel())), at(xidOf(other)));

  keyboard.type("buy milk");
  keyboard.tap("d", true);  // the decision mark
  ASSERT_TRUE(test::runUntil([&] { return panel()->field().text() == "buy milk"; }, 3000));
  ASSERT_TRUE(test::runUntil([&] { return panel()->decision(); }, 3000));
  keyboard.tap("Return", true);
  ASSERT_TRUE(test::runUntil([&] { return !shown(); }, 3000));
  ASSERT_EQ(m.log.notes().size(), 1u);
  EXPECT_EQ(m.log.notes().front().body, "buy milk");
  EXPECT_TRUE(m.log.notes().front().decision);

  // Shown again: empty, the mark off. The hot key then hides it.
  keyboard.chord("n", {"Control_L", "Alt_L"});
  ASSERT_TRUE(test::runUntil([&] { return panelHasKeyboard(); }, 5000));
  EXPECT_EQ(panel()->field().text(), "");
  EXPECT_FALSE(panel()->decision());
  keyboard.tap("Return", true);  // nothing to save: it stays
  test::runUntil([] { return false; }, 200);
  EXPECT_TRUE(shown());
  EXPECT_EQ(m.log.notes().size(), 1u);
  keyboard.chord("n", {"Control_L", "Alt_L"});
  ASSERT_TRUE(test::runUntil([&] { return !shown(); }, 3000));
}

// Another program on the display (another copy of this one, say) holds Ctrl+Alt+N: the
// grab is refused, the program goes on without its hot key and the log says why. The grab
// is the process's for its life, so the test runs in a process of its own, where no earlier
// test has taken the key.
TEST_F(QuickNoteTest, AHotKeyHeldByAnotherProgramLeavesTheProgramRunningAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Display* x = xDisplay();
        Display* holder = XOpenDisplay(DisplayString(x));
        if (!holder) std::_Exit(2);
        // The key may be held already (by the process this one was started from): either
        // way another program holds it, and its refusal of this grab is no fault.
        auto before = XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
        const KeyCode n = XKeysymToKeycode(holder, XK_n);
        for (unsigned lock :
             {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
          XGrabKey(holder, n, ControlMask | Mod1Mask | lock, DefaultRootWindow(holder), True,
                   GrabModeAsync, GrabModeAsync);
        XSync(holder, False);
        XSetErrorHandler(before);

        std::vector<std::string> lines;
        auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
        QuickNote::shared().registerHotKey();
        bool turned = false;
        Glib::signal_idle().connect_once([&] { turned = true; });
        test::runUntil([&] { return turned; }, 3000);
        setDiagSink(previous);
        const bool said = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.rfind("[tvn] hot key: ", 0) == 0;
        });
        // The loop went on, the key is not the program's, and the log says why.
        std::fprintf(stderr, "turned %d, registered %d, said %d\n", turned, HotKey::isRegistered(),
                     said);
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "turned 1, registered 0, said 1\n");
}

TEST_F(QuickNoteTest, AFailedWriteKeepsTheTextAndSaysSo) {
  lib.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON note_outbox BEGIN SELECT RAISE(ABORT, 'no'); END");
  QuickNote::shared().show();
  ASSERT_TRUE(test::runUntil([&] { return panelHasKeyboard(); }, 5000));
  keyboard.type("keep me");
  ASSERT_TRUE(test::runUntil([&] { return panel()->field().text() == "keep me"; }, 3000));
  keyboard.tap("Return", true);
  ASSERT_TRUE(test::runUntil([&] { return panel()->hint() == t("log.not_saved"); }, 3000));
  EXPECT_TRUE(shown());
  EXPECT_EQ(panel()->field().text(), "keep me");
  EXPECT_TRUE(m.log.notes().empty());
}

// Attached to another model (a test's next library), the panel writes there, not to the
// model it was first made for.
TEST_F(QuickNoteTest, AttachedToAnotherModelItSavesThere) {
  QuickNote::shared().show();
  ASSERT_TRUE(test::runUntil([&] { return panelHasKeyboard(); }, 5000));
  QuickNote::shared().hide();
  testing::Library next;
  QuickNote::shared().attach(*next.model, {});
  QuickNote::shared().show();
  ASSERT_TRUE(test::runUntil([&] { return panelHasKeyboard(); }, 5000));
  keyboard.type("here");
  ASSERT_TRUE(test::runUntil([&] { return panel()->field().text() == "here"; }, 3000));
  keyboard.tap("Return", true);
  EXPECT_TRUE(test::runUntil([&] { return next.model->log.notes().size() == 1; }, 3000));
  EXPECT_TRUE(m.log.notes().empty());
  QuickNote::shared().hide();
  QuickNote::shared().attach(m, {});
}

TEST_F(QuickNoteTest, EscapeAndLosingTheKeyboardHideIt) {
  QuickNote::shared().show();
  ASSERT_TRUE(test::runUntil([&] { return panelHasKeyboard(); }, 5000));
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return !shown(); }, 3000));

  QuickNote::shared().show();
  ASSERT_TRUE(test::runUntil([&] { return panelHasKeyboard(); }, 5000));
  keyboard.focus(other);
  ASSERT_TRUE(test::runUntil([&] { return !shown(); }, 3000));
}

TEST(QuickNotePlace, OnTheMonitorUnderThePointer) {
  const std::vector<Gdk::Rectangle> two = {Gdk::Rectangle(0, 0, 1920, 1080),
                                           Gdk::Rectangle(1920, 0, 1280, 1024)};
  struct Case {
    int x, y;
    size_t monitor;
  };
  for (const auto& c : {Case{10, 10, 0}, Case{1919, 1079, 0}, Case{1920, 0, 1},
                        Case{3000, 900, 1}, Case{5000, 10, 0}, Case{100, 1050, 0}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(QuickNote::monitorAt(two, c.x, c.y), c.monitor);
  }
  EXPECT_EQ(QuickNote::monitorAt({}, 10, 10), 0u);
}

TEST(QuickNotePlace, CentredWithItsTopAFifthDownTheWorkArea) {
  EXPECT_EQ(QuickNote::origin(Gdk::Rectangle(0, 0, 1920, 1080)), std::make_pair(670, 238));
  EXPECT_EQ(QuickNote::origin(Gdk::Rectangle(1920, 30, 1280, 1000)), std::make_pair(2270, 250));
}

TEST(QuickNoteProgram, TheCommandShowsTheRunningProgramsPanel) {
  Display* x = xDisplay();
  if (!x || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs X11 and a session bus (the test command provides both)";
  testing::TempHome home;
  Gtk::Window other;
  other.set_default_size(300, 200);
  other.present();
  test::runUntil([&] { return other.get_mapped(); }, 3000);

  const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
  testing::ChildProgram app;
  ASSERT_EQ(app.start(argv), "");
  GError* error = nullptr;
  ASSERT_TRUE(app.waitFor("[tvn-timing] model.ready", std::chrono::seconds(60))) << app.output;

  // A window kept above and on every workspace, on screen over the other window.
  auto panelOnScreen = [&] {
    auto stack = viewableStack(x);
    auto below = std::find(stack.begin(), stack.end(), xidOf(other));
    for (auto w = below; w != stack.end(); ++w)
      if (keptAboveEverywhere(x, *w)) return true;
    return false;
  };
  EXPECT_FALSE(panelOnScreen());
  // The second process hands the command to the first and ends.
  const char* again[] = {TVN_BIN_TAVRIN, "--quick-note", nullptr};
  int status = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(again), nullptr, G_SPAWN_DEFAULT, nullptr,
                             nullptr, nullptr, nullptr, &status, &error));
    if (test::runUntil(panelOnScreen, 2000)) break;
  }
  EXPECT_TRUE(panelOnScreen());

  testing::quitApplication();
  app.waitExit(std::chrono::seconds(15));
  other.destroy();
}

}  // namespace
}  // namespace tvn
