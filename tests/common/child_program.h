// A program a test starts: its standard output read as it comes, and its end awaited with a
// time limit (a program that does not end in time is killed).
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <glib.h>

namespace tvn::testing {

struct ChildProgram {
  GPid pid = 0;
  int out = -1;  // the read end of its standard output, non-blocking
  std::string output;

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

}  // namespace tvn::testing
