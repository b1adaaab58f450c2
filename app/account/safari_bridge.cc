#include "account/safari_bridge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <glib.h>
#include <glib/gstdio.h>
#include <nlohmann/json.hpp>

#include "account/account.h"
#include "base/app_info.h"
#include "base/atomic_file.h"

namespace tvn::SafariBridge {
namespace {

constexpr const char* kReleaseId = "com.tavrin.mac";

bool isPrivateDir(const std::string& dir) {
  return g_mkdir_with_parents(dir.c_str(), 0700) == 0 && ::chmod(dir.c_str(), 0700) == 0;
}

}  // namespace

bool allowed() {
  static const bool value = [] {
    const char* flag = std::getenv("TVN_SAFARI");
    return AppInfo::shared().id == kReleaseId || (flag && std::string(flag) == "1");
  }();
  return value;
}

std::optional<std::string> file() {
  const auto& group = AppInfo::shared().group;
  if (!group || group->empty() || group->find('/') != std::string::npos) return std::nullopt;
  return std::string(g_get_user_data_dir()) + "/" + *group + "/safari.json";
}

std::optional<std::string> contents(const std::optional<AccountInfo>& account,
                                    const std::optional<std::string>& token,
                                    const std::string& server) {
  if (!account || !token || token->empty()) return std::nullopt;
  nlohmann::json object{{"server", server},
                        {"token", *token},
                        {"name", account->name.empty() ? account->email : account->name}};
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void writeOrRemove(const std::optional<std::string>& text) {
  auto path = file();
  if (!path) return;
  if (!text) {
    ::unlink(path->c_str());
    return;
  }
  auto dir = path->substr(0, path->rfind('/'));
  if (!isPrivateDir(dir)) return;
  writeFileAtomically(*path, *text);
}

void share(const std::optional<AccountInfo>& account) {
  if (!allowed()) return;
  // Jobs run one at a time in the order queued, off the main thread: reading the token may
  // wait on the keyring.
  static GThreadPool* queue = g_thread_pool_new(
      [](gpointer data, gpointer) {
        std::unique_ptr<std::optional<AccountInfo>> job(
            static_cast<std::optional<AccountInfo>*>(data));
        auto token = *job ? Account::token() : std::nullopt;
        writeOrRemove(contents(*job, token, Account::server()));
      },
      nullptr, 1, FALSE, nullptr);
  g_thread_pool_push(queue, new std::optional<AccountInfo>(account), nullptr);
}

void clear() {
  share(std::nullopt);
}

void probe() {
  if (!std::getenv("TVN_SAFARI_PROBE")) return;
  // Browsers on Linux do not tell other programs whether an extension is enabled.
  std::printf("[tvn-safari] %s enabled=unknown error=none\n",
              AppInfo::shared().extensionId.c_str());
  std::fflush(stdout);
}

}  // namespace tvn::SafariBridge
