// A program a test starts: its standard output read as it comes, and its end awaited with a
// time limit (a program that does not end in time is killed).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gio/gio.h>
#include <glib.h>

namespace tvn::testing {

struct ChildProgram {
  GPid pid = 0;
  int out = -1;  // the read end of its standard output, non-blocking
  std::string output;

  // Starts `argv` (with `env`, or this process's environment), its standard output read as
  // it comes. The reason it could not start, or nothing.
  std::string start(const char* const* argv, char** env = nullptr) {
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), env, G_SPAWN_DO_NOT_REAP_CHILD,
                                  nullptr, nullptr, &pid, nullptr, &out, nullptr, &error)) {
      std::string reason = error ? error->message : "could not start";
      if (error) g_error_free(error);
      return reason;
    }
    fcntl(out, F_SETFL, O_NONBLOCK);
    return {};
  }

  // Reads the child's standard output until `needle` shows up or the time is over.
  bool waitFor(const std::string& needle, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (output.find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ssize_t n = read(out, buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, n);
      } else if (n == 0) {
        return output.find(needle) != std::string::npos;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return true;
  }

  // The wait status, or -1 when the child had to be killed.
  int waitExit(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
};

// Starts the program as a user whose home is `home` would: its settings, data and drafts under
// that folder, on the session bus at `bus`. The reason it could not start, or nothing.
inline std::string startAtHome(ChildProgram& app, const char* program,
                               const std::filesystem::path& home, const std::string& bus) {
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", (home / "config").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", (home / "data").c_str(), TRUE);
  env = g_environ_setenv(env, "TVN_DATA_DIR", (home / "data" / "tavrin").c_str(), TRUE);
  env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", bus.c_str(), TRUE);
  env = g_environ_setenv(env, "GTK_A11Y", "none", TRUE);  // a private bus has no a11y bus
  const char* argv[] = {program, nullptr};
  std::string failed = app.start(argv, env);
  g_strfreev(env);
  return failed;
}

// Asks the running application to quit through its quit action on the session bus, as the
// desktop would; on `bus` when given, else on this process's session bus.
inline void quitApplication(GDBusConnection* bus = nullptr) {
  GDBusConnection* own = bus ? nullptr : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus && !own) return;
  GVariant* reply = g_dbus_connection_call_sync(
      bus ? bus : own, "com.tavrin.mac", "/com/tavrin/mac", "org.freedesktop.Application",
      "ActivateAction", g_variant_new("(sava{sv})", "quit", nullptr, nullptr), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  if (own) g_object_unref(own);
}

}  // namespace tvn::testing
