// The time from starting tavrin-extension-host to reading its reply to "state", as a
// browser does for every message: start, message in, reply out, exit. Signed out (no
// shared file) and signed in (a shared file to check and read).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../tests/extension/host_process.h"

namespace tvn {
namespace {

using testing::framed;
using testing::runHost;

std::filesystem::path resources() {
  return std::filesystem::path(TVN_SOURCE_DIR) / "resources";
}

void BM_StateReply(benchmark::State& state) {
  const bool signedIn = state.range(0) == 1;
  std::ifstream in(resources() / "info.json");
  const auto info = nlohmann::json::parse(in);
  char pattern[] = "/tmp/tvn-bench-ext-XXXXXX";
  const std::filesystem::path root = mkdtemp(pattern);
  const auto folder = root / "data" / info["TVNGroup"].get<std::string>();
  std::filesystem::create_directories(folder);
  if (signedIn) {
    const std::string text = nlohmann::json{
        {"server", "https://tavrin.example"},
        {"token", "t"},
        {"name", "Ann"}}.dump();
    int fd = open((folder / "safari.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      state.SkipWithError("cannot write the shared file");
    }
    if (fd >= 0) close(fd);
  }
  const std::vector<std::string> caller{(root / "manifest.json").string(),
                                        info["TVNSafariExtension"].get<std::string>()};
  const testing::HostEnv env{{"XDG_DATA_HOME", (root / "data").string()}};
  const std::string message = framed(R"({"type":"state"})");
  for (auto _ : state) {
    testing::HostRun run = runHost(message, caller, env);
    if (run.reply()["signedIn"] != signedIn) {
      state.SkipWithError("the host did not answer as expected");
      break;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}
BENCHMARK(BM_StateReply)
    ->ArgName("signedIn")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvn
