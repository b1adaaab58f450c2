// Starts the real program in temporary folders and quits it through its quit action on the
// session bus, the way the desktop would.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "../common/child_program.h"
#include "../common/private_bus.h"
#include "../common/program_window.h"
#include "../common/temp_home.h"
#include "platform/defaults.h"

// Last: its macros would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tvn {
namespace {

using Child = testing::ChildProgram;
using testing::shownWindowOf;
using testing::waitWhileRunning;

// Starts the program in the home the test set up, its standard output read as it comes;
// on the given session bus, or on this process's.
void start(Child& child, const std::string& bus = {}) {
  const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
  gchar** env = g_get_environ();
  if (!bus.empty()) env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", bus.c_str(), TRUE);
  const std::string failed = child.start(argv, env);
  g_strfreev(env);
  ASSERT_EQ(failed, "");
}

// Waits until the application's first window appears on the bus beside it, as long as the
// program runs; false when it ended or no window came within 30 s.
bool windowShown(GDBusConnection* bus, const Child& child) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "com.tavrin.mac", "/com/tavrin/mac/window/1",
                                                  "org.freedesktop.DBus.Introspectable",
                                                  "Introspect", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) {
      const char* xml = nullptr;
      g_variant_get(reply, "(&s)", &xml);
      const bool shown = std::string(xml).find("org.gtk.Actions") != std::string::npos;
      g_variant_unref(reply);
      if (shown) return true;
    }
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Asks the application on `bus` to quit through its action.
bool quitOn(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "com.tavrin.mac", "/com/tavrin/mac", "org.freedesktop.Application", "ActivateAction",
      g_variant_new("(sava{sv})", "quit", nullptr, nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  return reply != nullptr;
}

TEST(AppProcess, StartsToModelReadyAndQuitsThroughItsAction) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs a display and a session bus (the test command provides both)";
  testing::TempHome home;
  Child child;
  ASSERT_NO_FATAL_FAILURE(start(child));

  // The model is made before the launch steps run, so "app.launched" is the later mark.
  ASSERT_TRUE(child.waitFor("[tvn-timing] app.launched", std::chrono::seconds(30))) << child.output;
  for (const char* label : {"model.init", "model.store", "model.webview", "model.ready"})
    EXPECT_NE(child.output.find(std::string("[tvn-timing] ") + label), std::string::npos) << label;

  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  GVariant* reply = nullptr;
  // The application registers on the bus just before its windows open; allow a moment.
  for (int attempt = 0; attempt < 50 && !reply; ++attempt) {
    reply = g_dbus_connection_call_sync(bus, "com.tavrin.mac", "/com/tavrin/mac",
                                        "org.freedesktop.Application", "ActivateAction",
                                        g_variant_new("(sava{sv})", "quit", nullptr, nullptr),
                                        nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (!reply) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  g_object_unref(bus);

  int status = child.waitExit(std::chrono::seconds(15));
  child.waitFor("[tvn-timing] quit.done", std::chrono::seconds(1));
  ASSERT_TRUE(WIFEXITED(status)) << child.output;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(child.output.find("[tvn-timing] quit.done"), std::string::npos) << child.output;
  EXPECT_TRUE(std::filesystem::exists(home.dataDir() / "drafts.sqlite"));
}

// The autostart entry's launch with "keep running" off: nothing shows, and the application
// stays (its hot key, Quick Note and sync with it) until the user quits it.
TEST(AppProcess, ALaunchAtLoginStaysHiddenUntilTheUserQuits) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs a display and a session bus (the test command provides both)";
  testing::TempHome home;
  Defaults::setBool("keepRunning", false);
  Defaults::flush();
  Child child;
  const char* argv[] = {TVN_BIN_TAVRIN, "--login", nullptr};
  ASSERT_EQ(child.start(argv), "");

  ASSERT_TRUE(child.waitFor("[tvn-timing] app.hidden", std::chrono::seconds(30))) << child.output;
  // The editor page loads in the background, well after the launch itself is done.
  ASSERT_TRUE(child.waitFor("[tvn-timing] editor.loaded", std::chrono::seconds(60)))
      << "the application ended: " << child.output;
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "the application is still there";
  EXPECT_EQ(child.output.find("window.appear"), std::string::npos) << "no window shows";

  testing::quitApplication();
  status = child.waitExit(std::chrono::seconds(15));
  child.waitFor("[tvn-timing] quit.done", std::chrono::seconds(1));
  ASSERT_TRUE(WIFEXITED(status)) << child.output;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(child.output.find("[tvn-timing] quit.done"), std::string::npos) << child.output;
}

// The drafts database is not one: the program must say so in a window, not abort, and quit
// leaving the user's file exactly as it was.
TEST(AppProcess, AnUnusableDatabaseIsShownInAWindowAndLeftAsItWas) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs a display and a session bus (the test command provides both)";
  testing::TempHome home;
  std::filesystem::create_directories(home.dataDir());
  const auto file = home.dataDir() / "drafts.sqlite";
  const std::string bytes = "My notes, kept here by hand. Not a database.\n";
  std::ofstream(file, std::ios::binary) << bytes;

  Child child;
  ASSERT_NO_FATAL_FAILURE(start(child));

  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  // The application's windows appear on the bus beside it as they are made.
  ASSERT_TRUE(windowShown(bus, child)) << "no window within 30 s: " << child.output;
  EXPECT_EQ(child.output.find("model.ready"), std::string::npos);

  ASSERT_TRUE(quitOn(bus));
  g_object_unref(bus);

  int status = child.waitExit(std::chrono::seconds(15));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal or killed: " << status;
  EXPECT_NE(WEXITSTATUS(status), 0);  // it could not do its work
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    EXPECT_FALSE(std::filesystem::exists(file.string() + suffix)) << suffix;
}

// A second copy on another session bus (another login, a separate bus session) cannot hand
// over to the first: it finds the data folder held, says so in a window and ends without
// opening anything in it. Once the first has quit, a copy starts on the folder as always.
TEST(AppProcess, ASecondCopyOnAnotherBusFindsTheDataFolderInUseAndLeavesItAlone) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (the test command provides one)";
  testing::TempHome home;
  testing::PrivateBus one;
  testing::PrivateBus other;
  ASSERT_FALSE(one.address().empty() || other.address().empty()) << "no dbus-daemon";
  GDBusConnection* busOne = one.connect();
  GDBusConnection* busOther = other.connect();
  ASSERT_TRUE(busOne && busOther);

  Child first;
  ASSERT_NO_FATAL_FAILURE(start(first, one.address()));
  ASSERT_TRUE(first.waitFor("[tvn-timing] model.ready", std::chrono::seconds(30))) << first.output;

  Child second;
  ASSERT_NO_FATAL_FAILURE(start(second, other.address()));
  ASSERT_TRUE(windowShown(busOther, second));
  ASSERT_TRUE(quitOn(busOther));
  int status = second.waitExit(std::chrono::seconds(15));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(WEXITSTATUS(status), 0);  // it could not do its work
  // Read to its end: the model, which opens the folder's files, was never made.
  EXPECT_FALSE(second.waitFor("model.init", std::chrono::seconds(5))) << second.output;

  // The first copy goes on and quits as ever; then the folder is free again.
  ASSERT_TRUE(quitOn(busOne));
  status = first.waitExit(std::chrono::seconds(15));
  ASSERT_TRUE(WIFEXITED(status)) << first.output;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  Child third;
  ASSERT_NO_FATAL_FAILURE(start(third, other.address()));
  EXPECT_TRUE(third.waitFor("[tvn-timing] model.ready", std::chrono::seconds(30))) << third.output;
  EXPECT_TRUE(quitOn(busOther));
  status = third.waitExit(std::chrono::seconds(15));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << third.output;
  g_object_unref(busOne);
  g_object_unref(busOther);
}

// A data folder whose lock file cannot be had (here a folder stands in its place) could not
// keep a second copy out: the program says so in its window and leaves the folder alone.
TEST(AppProcess, ADataFolderThatCannotBeLockedIsShownInAWindowAndLeftAlone) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (the test command provides one)";
  testing::TempHome home;
  testing::PrivateBus bus;
  ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
  GDBusConnection* connection = bus.connect();
  ASSERT_TRUE(connection);
  std::filesystem::create_directories(home.dataDir() / "tavrin.lock");

  Child app;
  ASSERT_NO_FATAL_FAILURE(start(app, bus.address()));
  ASSERT_TRUE(windowShown(connection, app)) << app.output;
  ASSERT_TRUE(quitOn(connection));
  const int status = app.waitExit(std::chrono::seconds(15));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(WEXITSTATUS(status), 0);  // it could not do its work
  EXPECT_FALSE(app.waitFor("model.init", std::chrono::seconds(5))) << app.output;
  EXPECT_FALSE(std::filesystem::exists(home.dataDir() / "drafts.sqlite"));
  g_object_unref(connection);
}

// What the process table says of one process.
struct ProcessEntry {
  pid_t parent = 0;
  char state = '?';
  std::string name;
};

std::map<pid_t, ProcessEntry> processTable() {
  std::map<pid_t, ProcessEntry> table;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // The name stands in parentheses and may hold spaces; the fields after it do not.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    ProcessEntry process;
    rest >> process.state >> process.parent;
    process.name = stat.substr(open + 1, close - open - 1);
    table[std::stoi(name)] = process;
  }
  return table;
}

// The processes under `root`, at any depth, that have ended and were never waited for.
std::string zombiesUnder(pid_t root) {
  const auto table = processTable();
  std::string found;
  for (const auto& [pid, process] : table) {
    bool under = false;
    for (pid_t up = process.parent; up > 1 && !under;) {
      under = up == root;
      auto it = table.find(up);
      up = it == table.end() ? 0 : it->second.parent;
    }
    if (under && process.state == 'Z') found += process.name + " (" + std::to_string(pid) + ") ";
  }
  return found;
}

// Asks the window to close as the window manager's close and the title bar's close button
// do: GTK gets a close request.
void closeWindow(Display* x, ::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
}

// The window closed and opened again by a launch from the shell, several times: the web
// engine's helper processes that end meanwhile (and theirs) are waited for, so none is
// left behind as a zombie.
TEST(AppProcess, HelperProcessesThatEndAreWaitedForWhileTheWindowIsClosedAndReopened) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs a display and a session bus (the test command provides both)";
  Display* x = XOpenDisplay(nullptr);
  if (!x) GTEST_SKIP() << "needs an X display";
  testing::TempHome home;
  Child app;
  ASSERT_NO_FATAL_FAILURE(start(app));
  ASSERT_TRUE(app.waitFor("[tvn-timing] editor.loaded", std::chrono::seconds(60))) << app.output;

  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ::Window window = 0;
    ASSERT_TRUE(waitWhileRunning(app, [&] { return (window = shownWindowOf(x, app.pid)) != 0; }))
        << "the main window shows";
    closeWindow(x, window);
    ASSERT_TRUE(waitWhileRunning(app, [&] { return shownWindowOf(x, app.pid) == 0; }))
        << "the window closes and the application stays";
    Child again;
    ASSERT_NO_FATAL_FAILURE(start(again));
    const int status = again.waitExit(std::chrono::seconds(30));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(waitWhileRunning(app, [&] { return shownWindowOf(x, app.pid) != 0; }))
        << "the second launch brings the window back";
  }
  // A helper that has just ended is waited for on a later turn of the application's loop.
  EXPECT_TRUE(waitWhileRunning(
      app, [&] { return zombiesUnder(app.pid).empty(); }, std::chrono::seconds(10)))
      << zombiesUnder(app.pid);
  XCloseDisplay(x);

  testing::quitApplication();
  const int status = app.waitExit(std::chrono::seconds(15));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << app.output;
}

}  // namespace
}  // namespace tvn
