// The application as the program runs it, in this process, on a private home: its main
// window closed with its close button and brought back by a second launch of the real
// program, the notes there for the log after a restart, and the window's size kept.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <giomm/simpleaction.h>
#include <gtkmm/button.h>
#include <gtkmm/popover.h>

#include "../../common/child_program.h"
#include "../../common/private_bus.h"
#include "../../common/temp_home.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "editor/engine_entry.h"
#include "log/notes_log.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"
#include "store/store.h"
#include "views/log/note_field.h"
#include "views/settings/settings_window.h"
#include "views/sidebar/side_row_view.h"
#include "views/window/main_window.h"
#include "views/window/tavrin_app.h"
#include "views/window/web_engine.h"

// After gtkmm's headers, whose names its macros would clash with.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace tvn {
namespace {

bool haveDisplayAndBus() {
  return std::getenv("DISPLAY") && std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

// The application's model is made once for the process and lives until it ends, so each
// run of the application is tested in a process of its own, started from this one as a
// death test is: the failures it finds show on its output, and it ends with 1 after any.
void inOwnProcess(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::fflush(stdout);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Runs the application until it quits; `steps` run from its main loop once its main window
// is on screen, and the application is asked to quit after them if they did not.
int runApp(const std::function<void(TavrinApp&, MainWindow&)>& steps) {
  WebEngine::use(tvn_web_engine());
  auto app = TavrinApp::create();
  bool started = false;
  app->signal_window_added().connect([&](Gtk::Window* window) {
    auto* main = dynamic_cast<MainWindow*>(window);
    if (!main || started) return;
    started = true;
    Glib::signal_idle().connect_once([&, main] {
      EXPECT_TRUE(test::runUntil([&] { return main->get_mapped(); })) << "the window shows";
      steps(*app, *main);
      app->requestQuit();
    });
  });
  char name[] = "tavrin";
  char* args[] = {name, nullptr};
  return app->run(1, args);
}

// Every widget under `root` of type W whose test holds; the first one, or null.
template <typename W>
W* find(
    Gtk::Widget& root, const std::function<bool(W&)>& wanted = [](W&) { return true; }) {
  if (auto* w = dynamic_cast<W*>(&root); w && wanted(*w)) return w;
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = find<W>(*child, wanted)) return found;
  return nullptr;
}

// The program started again from the shell: it hands its command line to the running
// application and ends. The application's main loop runs meanwhile, as it answers.
::testing::AssertionResult launchAgain() {
  testing::ChildProgram child;
  const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
  if (auto why = child.start(argv); !why.empty()) return ::testing::AssertionFailure() << why;
  int status = -1;
  bool ended = false;
  auto end = [&] { return ended = ended || waitpid(child.pid, &status, WNOHANG) == child.pid; };
  if (!test::runUntil(end, 30000)) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    return ::testing::AssertionFailure() << "the second launch did not end";
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "the second launch failed: " << status;
  return ::testing::AssertionSuccess();
}

// The names of this process's children that have ended and were never waited for.
std::string zombies() {
  std::string found;
  const std::string parent = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    const auto end = stat.rfind(')');
    const auto begin = stat.find('(');
    if (end == std::string::npos || begin == std::string::npos) continue;
    std::istringstream rest(stat.substr(end + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (state == "Z" && ppid == parent) found += stat.substr(begin + 1, end - begin - 1) + " ";
  }
  return found;
}

// The close button of a title bar under `root`.
Gtk::Button* closeButtonIn(Gtk::Widget& root) {
  return find<Gtk::Button>(root, [](Gtk::Button& b) { return b.has_css_class("close"); });
}

// Whether a click on the middle of `widget` reaches it: it is drawn there, above the rest,
// and not greyed out.
bool clickable(Gtk::Window& window, Gtk::Widget& widget) {
  const graphene_point_t centre{float(widget.get_width()) / 2, float(widget.get_height()) / 2};
  graphene_point_t at{};
  if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(window.gobj()), &centre, &at))
    return false;
  auto* hit = window.pick(at.x, at.y);
  return hit && (hit == &widget || hit->is_ancestor(widget));
}

Gtk::Window* shownSettings(TavrinApp& app) {
  for (auto* window : app.get_windows())
    if (dynamic_cast<SettingsWindow*>(window) && window->get_visible()) return window;
  return nullptr;
}

// Sets `chosen` when the application's quit action is activated, by whatever road.
::testing::AssertionResult noteQuit(TavrinApp& app, bool& chosen) {
  auto quit = std::dynamic_pointer_cast<Gio::SimpleAction>(app.lookup_action("quit"));
  if (!quit) return ::testing::AssertionFailure() << "the application has no quit action";
  quit->signal_activate().connect([&chosen](const Glib::VariantBase&) { chosen = true; });
  return ::testing::AssertionSuccess();
}

// Clicks the sidebar's row of the log once it is on screen, as a user opens the log.
::testing::AssertionResult clickLogRow(MainWindow& window, test::FakeKeyboard& keyboard) {
  SideRowView* row = nullptr;
  if (!test::runUntil([&] {
        row = find<SideRowView>(window, [](SideRowView& r) { return r.row().id == "nav:log"; });
        return row && row->get_mapped() && row->get_height() > 0;
      }))
    return ::testing::AssertionFailure() << "the log's row is not on screen";
  if (auto focused = keyboard.focus(window); !focused) return focused;
  keyboard.click(*row);
  return ::testing::AssertionSuccess();
}

TEST(RunningApp, AWindowReopenedByASecondLaunchAnswersEveryShortcutAndMenu) {
  inOwnProcess([] {
    if (!haveDisplayAndBus()) GTEST_SKIP() << "needs a display and a session bus";
    test::FakeKeyboard keyboard;
    if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
    testing::TempHome home;
    bool quitChosen = false;
    runApp([&](TavrinApp& app, MainWindow& window) {
      ASSERT_TRUE(noteQuit(app, quitChosen));
      auto& model = AppModel::shared();
      model.preferences.keepRunning = true;  // the default: closing leaves the process running
      ASSERT_TRUE(test::runUntil([&] { return model.navigation.editorShown(); }, 60000));

      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* closeButton = closeButtonIn(window.toolbar());
        ASSERT_TRUE(closeButton) << "the title bar has a close button";
        ASSERT_TRUE(test::runUntil([&] { return closeButton->get_mapped(); }));
        ASSERT_TRUE(keyboard.focus(window));
        // Clicked once the user can see it is there to be clicked: drawn where the pointer
        // goes, and not greyed out.
        ASSERT_TRUE(test::runUntil([&] { return clickable(window, *closeButton); }))
            << "the close button can be clicked";
        keyboard.click(*closeButton);
        ASSERT_TRUE(test::runUntil([&] { return !window.get_visible(); })) << "the window closes";
        ASSERT_TRUE(launchAgain());
        ASSERT_TRUE(test::runUntil([&] { return window.get_mapped(); })) << "the window is back";
      }
      // The web engine's helper processes that ended meanwhile were waited for.
      EXPECT_TRUE(test::runUntil([] { return zombies().empty(); })) << zombies();

      // The settings, opened and closed with their close button, again and again.
      for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(keyboard.focus(window));
        keyboard.chord("comma", {"Control_L"});
        Gtk::Window* settings = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (settings = shownSettings(app)) != nullptr; }))
            << "Ctrl+, opens the settings";
        auto* closeButton = closeButtonIn(*settings);
        ASSERT_TRUE(closeButton) << "the settings have a close button";
        ASSERT_TRUE(test::runUntil([&] { return clickable(*settings, *closeButton); }))
            << "the settings' close button can be clicked";
        keyboard.click(*closeButton);
        ASSERT_TRUE(test::runUntil([&] { return !settings->get_visible(); }))
            << "the settings close";
      }

      // The primary menu: every entry of its File menu can be chosen, Quit among them. The user
      // looks, closes it again, and goes on with the keyboard.
      ASSERT_TRUE(keyboard.focus(window));
      keyboard.tap("F10");
      Gtk::Popover* menu = nullptr;
      ASSERT_TRUE(test::runUntil([&] {
        menu = window.toolbar().primaryButton().get_popover();
        return menu && menu->get_mapped();
      })) << "F10 opens the primary menu";
      const std::string quitTitle = t("mac.menu.quit");
      Gtk::Widget* quitEntry = nullptr;
      ASSERT_TRUE(test::runUntil([&] {
        quitEntry = find<Gtk::Widget>(*menu, [&](Gtk::Widget& w) {
          if (std::string(G_OBJECT_TYPE_NAME(w.gobj())) != "GtkModelButton") return false;
          gchar* text = nullptr;
          g_object_get(w.gobj(), "text", &text, nullptr);
          const bool match = text && quitTitle == text;
          g_free(text);
          return match;
        });
        return quitEntry != nullptr;
      })) << "the File menu lists Quit";
      EXPECT_TRUE(quitEntry->is_sensitive()) << "Quit is not greyed out";
      auto& nav = model.navigation;
      keyboard.tap("Escape");
      ASSERT_TRUE(test::runUntil([&] {
        auto* focus = window.get_focus();
        return !menu->get_mapped() && focus && focus->is_ancestor(window.editorPane());
      })) << "Escape closes the menu and the keyboard goes back to the page";

      keyboard.chord("k", {"Control_L"});
      EXPECT_TRUE(test::runUntil([&] { return nav.showPalette(); })) << "Ctrl+K opens the palette";
      keyboard.tap("Escape");
      EXPECT_TRUE(test::runUntil([&] { return !nav.showPalette(); }));

      const std::string before = nav.currentUid();
      nav.route = Route::drafts;
      keyboard.chord("n", {"Control_L"});
      EXPECT_TRUE(test::runUntil([&] { return nav.currentUid() != before; }))
          << "Ctrl+N starts a new draft";
      EXPECT_EQ(nav.route(), Route::doc);

      keyboard.chord("q", {"Control_L"});
      EXPECT_TRUE(test::runUntil([&] { return quitChosen; })) << "Ctrl+Q quits";
    });
    EXPECT_TRUE(quitChosen);
  });
}

// Notes written in an earlier run: the log lists them as soon as it is opened, without any
// change to the notes or the drafts first.
TEST(RunningApp, TheLogListsTheNotesOfEarlierRunsRightAfterAStart) {
  inOwnProcess([] {
    if (!haveDisplayAndBus()) GTEST_SKIP() << "needs a display and a session bus";
    test::FakeKeyboard keyboard;
    if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
    testing::TempHome home;
    Defaults::makeDataDir();
    {
      Store store(Defaults::dataDir() / "drafts.sqlite");
      for (const char* body : {"Call the printer #work", "Buy stamps"}) {
        NoteChange change;
        change.body = body;
        ASSERT_TRUE(store.writeNote(Store::newUid(), change, 1, 1700000000000));
      }
    }
    runApp([&](TavrinApp&, MainWindow& window) {
      auto& model = AppModel::shared();
      ASSERT_TRUE(clickLogRow(window, keyboard));
      ASSERT_TRUE(test::runUntil([&] { return model.navigation.route() == Route::log; }));
      EXPECT_TRUE(test::runUntil([&] { return model.log.notes().size() == 2; }))
          << model.log.notes().size();
      const std::string empty = t("log.empty");
      auto* emptyText = find<Gtk::Label>(window, [&](Gtk::Label& label) {
        return label.get_text().raw() == empty && label.is_drawable();
      });
      EXPECT_EQ(emptyText, nullptr) << "the log does not say it has no notes";
    });
  });
}

// Keys land in the draft they were typed into, however close the switch to the next draft
// follows them and however busy the machine is.
TEST(RunningApp, KeysTypedRightBeforeANewDraftStayInTheirDraft) {
  inOwnProcess([] {
    if (!haveDisplayAndBus()) GTEST_SKIP() << "needs a display and a session bus";
    test::FakeKeyboard keyboard;
    if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
    testing::TempHome home;
    struct Typed {
      std::string title;
      std::string body;
    };
    const std::vector<Typed> drafts = {
        {"recipe ideas", "flour and sugar and eggs"},
        {"letter to ann", "thanks for the lovely weekend"},
        {"packing list", "boots socks and a warm hat"},
        {"garden plan", "tomatoes along the south wall"},
    };
    // Every processor but the test's own kept busy, as a loaded machine is.
    std::atomic<bool> busy{true};
    std::vector<std::thread> loads;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
      loads.emplace_back([&busy] {
        volatile unsigned long spin = 0;
        while (busy.load(std::memory_order_relaxed)) spin = spin + 1;
      });
    runApp([&](TavrinApp&, MainWindow& window) {
      auto& model = AppModel::shared();
      ASSERT_TRUE(test::runUntil([&] { return model.navigation.editorShown(); }, 60000));
      ASSERT_TRUE(keyboard.focus(window));
      for (const auto& draft : drafts) {
        keyboard.type(draft.title);
        keyboard.tap("Return");
        keyboard.type(draft.body);
        keyboard.chord("n", {"Control_L"});
      }
      auto saved = [&](const Typed& typed) {
        for (const auto& row : model.library.docs())
          if (row.title == typed.title && row.excerpt == typed.body) return true;
        return false;
      };
      test::runUntil([&] { return std::all_of(drafts.begin(), drafts.end(), saved); }, 60000);
      for (const auto& draft : drafts) EXPECT_TRUE(saved(draft)) << draft.title;
      std::string kept;
      for (const auto& row : model.library.docs())
        kept += "[" + row.title + "|" + row.excerpt + "] ";
      EXPECT_EQ(model.library.docs().size(), drafts.size()) << kept;
    });
    busy = false;
    for (auto& load : loads) load.join();
  });
}

// A note the full disk refused, then Ctrl+Q: the note is kept over the quit and the next
// start of the program stores it. (Another connection's write lock on the database refuses
// every write as a full disk does.)
TEST(RunningApp, ANoteTheDiskRefusedIsKeptOverCtrlQAndStoredByTheNextStart) {
  inOwnProcess([] {
    if (!haveDisplayAndBus()) GTEST_SKIP() << "needs a display and a session bus";
    test::FakeKeyboard keyboard;
    if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
    testing::TempHome home;
    sqlite3* other = nullptr;
    bool quitChosen = false;
    runApp([&](TavrinApp& app, MainWindow& window) {
      ASSERT_TRUE(noteQuit(app, quitChosen));
      auto& model = AppModel::shared();
      ASSERT_TRUE(clickLogRow(window, keyboard));
      ASSERT_TRUE(test::runUntil([&] {
        auto* focus = window.get_focus();
        return model.navigation.route() == Route::log && dynamic_cast<NoteField*>(focus);
      })) << "the log's note field has the keyboard";

      ASSERT_EQ(sqlite3_open(model.store->url().c_str(), &other), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
      keyboard.type("call the plumber");
      keyboard.tap("Return", true);
      ASSERT_TRUE(test::runUntil([&] { return model.notice() == t("log.not_saved"); }));
      keyboard.chord("q", {"Control_L"});
      ASSERT_TRUE(test::runUntil([&] { return quitChosen; })) << "Ctrl+Q quits";
    });
    ASSERT_TRUE(quitChosen);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // This process holds its data folder until it ends, so the next start runs on a copy of
    // the folder as the quit left it.
    const auto next = home.root() / "next";
    std::filesystem::copy(home.dataDir(), next, std::filesystem::copy_options::recursive);
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "TVN_DATA_DIR", next.c_str(), TRUE);
    env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), TRUE);
    const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
    testing::ChildProgram program;
    const std::string failed = program.start(argv, env);
    g_strfreev(env);
    ASSERT_EQ(failed, "");
    ASSERT_TRUE(program.waitFor("[tvn-timing] model.ready", std::chrono::seconds(60)))
        << program.output;
    GDBusConnection* connection = bus.connect();
    testing::quitApplication(connection);
    if (connection) g_object_unref(connection);
    EXPECT_EQ(program.waitExit(std::chrono::seconds(30)), 0);

    Store store(next / "drafts.sqlite");
    std::vector<std::string> bodies;
    for (const auto& note : store.notes(10)) bodies.push_back(note.body);
    EXPECT_EQ(bodies, std::vector<std::string>{"call the plumber"});
    for (const auto& file : NotesLog::keptFiles(next / "drafts.sqlite"))
      EXPECT_FALSE(std::filesystem::exists(file)) << file;
  });
}

// The window's size as the window manager sets it when the user drags an edge.
void resizeLikeAUser(Gtk::Window& window, int width, int height) {
  auto* surface = window.get_surface()->gobj();
  Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  XResizeWindow(x, gdk_x11_surface_get_xid(surface), width, height);
  XFlush(x);
}

TEST(RunningApp, TheWindowComesBackAtTheSizeTheUserLeftItAt) {
  inOwnProcess([] {
    if (!haveDisplayAndBus()) GTEST_SKIP() << "needs a display and a session bus";
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) GTEST_SKIP() << "resizes through X";
    test::FakeKeyboard keyboard;
    if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
    testing::TempHome home;
    // The size the last run left, in the settings file as that run wrote it.
    Defaults::setInt("window.width", 1000);
    Defaults::setInt("window.height", 700);
    Defaults::flush();
    Defaults::resetCache();
    runApp([&](TavrinApp&, MainWindow& window) {
      auto surface = window.get_surface();
      EXPECT_TRUE(test::runUntil([&] { return surface->get_width() == 1000; }))
          << surface->get_width();
      EXPECT_EQ(surface->get_height(), 700);
      resizeLikeAUser(window, 1320, 840);
      ASSERT_TRUE(test::runUntil([&] {
        int width = 0, height = 0;
        window.get_default_size(width, height);
        return width == 1320 && height == 840;
      })) << "GTK takes the new size";
      keyboard.chord("q", {"Control_L"});
      test::runUntil([] { return Defaults::getInt("window.width") == 1320; });
    });
    Defaults::flush();
    Defaults::resetCache();  // read back from the file, as the next launch reads it
    EXPECT_EQ(Defaults::getInt("window.width"), 1320);
    EXPECT_EQ(Defaults::getInt("window.height"), 840);
    EXPECT_EQ(Defaults::getBool("window.maximized"), false);
  });
}

}  // namespace
}  // namespace tvn
