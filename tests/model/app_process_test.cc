// Starts the real program in temporary folders and quits it through its quit action on the
// session bus, the way the desktop would.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../common/child_program.h"
#include "../common/temp_home.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using Child = testing::ChildProgram;

// Starts the program in the home the test set up, its standard output read as it comes.
void start(Child& child) {
  const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
  ASSERT_EQ(child.start(argv), "");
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
  bool windowShown = false;
  for (int attempt = 0; attempt < 300 && !windowShown; ++attempt) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "com.tavrin.mac", "/com/tavrin/mac/window/1",
                                                  "org.freedesktop.DBus.Introspectable",
                                                  "Introspect", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) {
      const char* xml = nullptr;
      g_variant_get(reply, "(&s)", &xml);
      windowShown = std::string(xml).find("org.gtk.Actions") != std::string::npos;
      g_variant_unref(reply);
    }
    if (!windowShown) {
      int status = 0;
      ASSERT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "the program ended: " << status;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(windowShown) << "no window within 30 s";
  EXPECT_EQ(child.output.find("model.ready"), std::string::npos);

  GVariant* reply = g_dbus_connection_call_sync(
      bus, "com.tavrin.mac", "/com/tavrin/mac", "org.freedesktop.Application", "ActivateAction",
      g_variant_new("(sava{sv})", "quit", nullptr, nullptr), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
      nullptr, nullptr);
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  g_object_unref(bus);

  int status = child.waitExit(std::chrono::seconds(15));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal or killed: " << status;
  EXPECT_NE(WEXITSTATUS(status), 0);  // it could not do its work
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    EXPECT_FALSE(std::filesystem::exists(file.string() + suffix)) << suffix;
}

}  // namespace
}  // namespace tvn
