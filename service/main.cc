// tavrin-service: the stand-in web service for tests and local use. Listens on
// 127.0.0.1 at the port given by --port (0 picks a free one), prints "listening <port>"
// once ready, and keeps everything in memory until it is stopped, or also in the SQLite
// file given by --state, from which a later start takes it up again.
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_server.h"
#include "service_state.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: tavrin-service --port N [--state FILE]\n");
  return 2;
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  // A client that hangs up mid-answer must not end the service.
  std::signal(SIGPIPE, SIG_IGN);
  int port = -1;
  std::string stateFile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    if (arg == "--state" && i + 1 < argc) {
      stateFile = argv[++i];
      continue;
    }
    if (arg.starts_with("--state=")) {
      stateFile = arg.substr(8);
      continue;
    }
    if (arg == "--port" && i + 1 < argc)
      value = argv[++i];
    else if (arg.starts_with("--port="))
      value = arg.substr(7);
    else
      return usage();
    char* end = nullptr;
    long parsed = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || parsed < 0 || parsed > 65535) return usage();
    port = static_cast<int>(parsed);
  }
  if (port < 0) return usage();

  tvn::ServiceState state;
  std::string error;
  if (!stateFile.empty() && !state.open(stateFile, error)) {
    std::fprintf(stderr, "tavrin-service: cannot use %s: %s\n", stateFile.c_str(), error.c_str());
    return 1;
  }
  tvn::HttpServer server(state);
  int bound = server.listen(port, error);
  if (bound < 0) {
    std::fprintf(stderr, "tavrin-service: cannot listen: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening %d\n", bound);
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, false);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
