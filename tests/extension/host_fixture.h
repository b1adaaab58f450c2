// A private home for one extension-host test: a temporary data folder ($XDG_DATA_HOME of
// the host) with the application group's folder in it, the ids that info.json allows,
// and, when a test asks, the stand-in service with a sign-in shared for it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/stand_in_service.h"
#include "host_process.h"

namespace tvn::testing {

// What info.json says, read the way the host reads it.
struct InfoIds {
  std::string group;
  std::vector<std::string> firefoxIds;
  std::vector<std::string> chromiumOrigins;
  std::string hostName;

  static InfoIds read() {
    std::ifstream in(std::filesystem::path(TVN_SOURCE_DIR) / "resources" / "info.json");
    auto info = nlohmann::json::parse(in);
    InfoIds ids;
    ids.group = info.at("TVNGroup").get<std::string>();
    auto firefox = info.at("TVNSafariExtension");
    ids.firefoxIds = firefox.is_array() ? firefox.get<std::vector<std::string>>()
                                        : std::vector<std::string>{firefox.get<std::string>()};
    ids.chromiumOrigins = info.at("TVNChromiumOrigins").get<std::vector<std::string>>();
    ids.hostName = info.at("TVNNativeHost").get<std::string>();
    return ids;
  }
};

// Writes `text` to `path` with exactly `mode`, whatever the umask.
inline void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() : ids_(InfoIds::read()) {
    char pattern[] = "/tmp/tvn-ext-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(groupFolder());
    std::filesystem::permissions(root_ / "data" / ids_.group, std::filesystem::perms::owner_all);
  }
  ~HostTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const InfoIds& ids() const { return ids_; }
  std::filesystem::path groupFolder() const { return root_ / "data" / ids_.group; }
  std::filesystem::path sharedFile() const { return groupFolder() / "safari.json"; }
  const std::filesystem::path& root() const { return root_; }

  // The arguments Firefox starts the host with for the allowed extension.
  std::vector<std::string> firefoxCaller() const {
    return {(root_ / "manifest.json").string(), ids_.firefoxIds.at(0)};
  }

  // Shares a sign-in the way the application does (one JSON object, owner-only).
  void share(const nlohmann::json& file) { shareText(file.dump()); }
  void shareText(const std::string& text, mode_t mode = 0600) {
    writeFile(sharedFile(), text, mode);
  }

  HostRun sendBytes(const std::string& input, const std::vector<std::string>& args,
                    const std::string& program = TVN_BIN_TAVRIN_EXTENSION_HOST,
                    bool holdInputOpen = false) const {
    HostEnv env = hostEnv_;
    env.emplace_back("XDG_DATA_HOME", (root_ / "data").string());
    return runHost(input, args, env, std::chrono::seconds(150), program, holdInputOpen);
  }
  HostRun sendRaw(const std::string& input) const { return sendBytes(input, firefoxCaller()); }
  // As a browser that writes `input` and then leaves the pipe open.
  HostRun sendHoldingInput(const std::string& input) const {
    return sendBytes(input, firefoxCaller(), TVN_BIN_TAVRIN_EXTENSION_HOST, true);
  }

  // The host's deadlines, shortened so that a test sees them pass at once.
  void shortenDeadlines(int milliseconds) {
    hostEnv_ = {{"TVN_HOST_READ_DEADLINE_MS", std::to_string(milliseconds)},
                {"TVN_HOST_CALL_DEADLINE_MS", std::to_string(milliseconds)}};
  }

  // Sends one message as the allowed Firefox extension and returns the reply, after
  // checking that the host answered with exactly one frame and exited cleanly.
  nlohmann::json send(const nlohmann::json& message) const {
    return replyOf(sendRaw(framed(message.dump())));
  }
  static nlohmann::json replyOf(const HostRun& run) {
    EXPECT_TRUE(run.exitedCleanly()) << "status " << run.status << ", " << run.err;
    return run.reply();
  }

  // The stand-in service, started on first use.
  StandInService& service() {
    if (!service_) service_.emplace();
    return *service_;
  }

  // Signs a user in on the stand-in service and shares the sign-in with the host.
  std::string signIn(const std::string& name = "Ann") {
    token_ = service().issueToken({{"name", name}}).token;
    share({{"server", service().url()}, {"token", token_}, {"name", name}});
    return token_;
  }
  const std::string& token() const { return token_; }

  // The requests the stand-in service received at `path`.
  std::vector<nlohmann::json> requestsTo(const std::string& path) {
    std::vector<nlohmann::json> out;
    const nlohmann::json log = service().control("GET", "requests");
    for (const auto& request : log["requests"]) {
      if (request["path"] == path) out.push_back(request);
    }
    return out;
  }

 private:
  InfoIds ids_;
  std::filesystem::path root_;
  HostEnv hostEnv_;
  std::optional<StandInService> service_;
  std::string token_;
};

}  // namespace tvn::testing
