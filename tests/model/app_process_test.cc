// Starts the real program in temporary folders and quits it through its quit action on the
// session bus, the way the desktop would.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../common/child_program.h"
#include "../common/temp_home.h"

namespace tvn {
namespace {

using Child = testing::ChildProgram;

TEST(AppProcess, StartsToModelReadyAndQuitsThroughItsAction) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "needs a display and a session bus (the test command provides both)";
  testing::TempHome home;
  const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
  Child child;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                       G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &child.pid,
                                       nullptr, &child.out, nullptr, &error))
      << (error ? error->message : "");
  fcntl(child.out, F_SETFL, O_NONBLOCK);

  ASSERT_TRUE(child.waitFor("[tvn-timing] model.ready", std::chrono::seconds(30))) << child.output;
  // The launch mark follows the model's a moment later, from the command line's handling.
  ASSERT_TRUE(child.waitFor("[tvn-timing] app.launched", std::chrono::seconds(30))) << child.output;
  for (const char* label : {"app.launched", "model.init", "model.store", "model.webview"})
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

}  // namespace
}  // namespace tvn
