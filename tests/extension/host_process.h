// Runs tavrin-extension-host once, the way a browser does: the caller named in the
// arguments, the message written to its standard input behind a 4-byte native-order
// length, and its standard output read to the end. The run ends when the program exits;
// one that is still running when the time is over is killed. Standard input is closed once
// the input is written, or, for a browser that keeps the pipe open, only when the run ends.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <glib.h>

#ifndef TVN_BIN_TAVRIN_EXTENSION_HOST
#error "Define TVN_BIN_TAVRIN_EXTENSION_HOST as the path of the built host"
#endif

namespace tvn::testing {

// `body` behind its 4-byte length.
inline std::string framed(std::string_view body) {
  const auto length = static_cast<uint32_t>(body.size());
  std::string out(sizeof length, '\0');
  std::memcpy(out.data(), &length, sizeof length);
  out.append(body);
  return out;
}

struct HostRun {
  int status = -1;  // the wait status; -1 when the host had to be killed
  std::string out;  // everything it wrote to standard output
  std::string err;  // everything it wrote to standard error

  bool exitedCleanly() const {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // The reply when standard output holds exactly one frame of JSON, else null.
  nlohmann::json reply() const {
    uint32_t length = 0;
    if (out.size() < sizeof length) return nullptr;
    std::memcpy(&length, out.data(), sizeof length);
    if (out.size() != sizeof length + length) return nullptr;
    auto parsed = nlohmann::json::parse(out.substr(sizeof length), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
  }
};

using HostEnv = std::vector<std::pair<std::string, std::string>>;

inline HostRun runHost(const std::string& input, const std::vector<std::string>& args,
                       const HostEnv& env, std::chrono::seconds limit = std::chrono::seconds(150),
                       const std::string& program = TVN_BIN_TAVRIN_EXTENSION_HOST,
                       bool holdInputOpen = false) {
  // The host may stop reading early (an unknown caller is refused unread).
  signal(SIGPIPE, SIG_IGN);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  char** envp = g_get_environ();
  for (const auto& [name, value] : env)
    envp = g_environ_setenv(envp, name.c_str(), value.c_str(), TRUE);

  GPid pid = 0;
  int in = -1, out = -1, err = -1;
  GError* error = nullptr;
  const bool started =
      g_spawn_async_with_pipes(nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                               nullptr, &pid, &in, &out, &err, &error);
  g_strfreev(envp);
  if (!started) {
    std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start the extension host: " + message);
  }

  std::thread writer([in, &input, holdInputOpen] {
    size_t put = 0;
    while (put < input.size()) {
      ssize_t n = write(in, input.data() + put, input.size() - put);
      if (n > 0) {
        put += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    if (!holdInputOpen) close(in);
  });

  HostRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  bool killed = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  g_spawn_close_pid(pid);
  writer.join();
  if (holdInputOpen) close(in);
  run.status = killed ? -1 : status;
  return run;
}

}  // namespace tvn::testing
