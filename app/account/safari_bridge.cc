#include "account/safari_bridge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <nlohmann/json.hpp>

#include "account/account.h"
#include "base/app_info.h"
#include "base/atomic_file.h"
#include "base/diag.h"

namespace tvn::SafariBridge {
namespace {

constexpr const char* kReleaseId = "com.tavrin.mac";

// Opens the group folder, making it when it is missing, and closes it to everyone else.
// A folder that is a symbolic link, or that another user owns, is refused: following it
// would close someone else's folder and leave the token where they chose. -1 when refused.
int openPrivateDir(const std::string& dir) {
  const std::string parent = dir.substr(0, dir.rfind('/'));
  if (g_mkdir_with_parents(parent.c_str(), 0700) != 0) {
    diag("safari: cannot make the folder " + parent);
    return -1;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    diag("safari: cannot make the group folder " + dir);
    return -1;
  }
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    diag("safari: the group folder " + dir +
         " is a link or not the user's own folder; the sign-in file is left alone");
    if (fd >= 0) ::close(fd);
    return -1;
  }
  if (::fchmod(fd, 0700) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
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
  // The variable is read directly, as the extension host reads it: GLib keeps its first
  // answer for the life of the process.
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string root = data && data[0] == '/' ? data : g_get_user_data_dir();
  return root + "/" + *group + "/safari.json";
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

namespace {

void writeOrRemoveAt(const std::string& path, const std::optional<std::string>& text) {
  const int dir = openPrivateDir(path.substr(0, path.rfind('/')));
  if (dir < 0) return;
  // The checked folder itself, whatever its path comes to name meanwhile.
  const std::string name = path.substr(path.rfind('/') + 1);
  if (text) {
    writeFileAtomically("/proc/self/fd/" + std::to_string(dir) + "/" + name, *text);
  } else {
    ::unlinkat(dir, name.c_str(), 0);
  }
  ::close(dir);
}

// One queued write or removal. The address and the path are settled when it is queued, on
// the caller's thread, so the job reads nothing that the main thread may change meanwhile.
struct Job {
  std::optional<AccountInfo> account;
  std::string server;
  std::string path;
};

}  // namespace

void writeOrRemove(const std::optional<std::string>& text) {
  if (auto path = file()) writeOrRemoveAt(*path, text);
}

void share(const std::optional<AccountInfo>& account) {
  if (!allowed()) return;
  auto path = file();
  if (!path) return;
  // Jobs run one at a time in the order queued, off the main thread: reading the token may
  // wait on the keyring. So a late write never brings back a file that a later job removed.
  static GThreadPool* queue = g_thread_pool_new(
      [](gpointer data, gpointer) {
        std::unique_ptr<Job> job(static_cast<Job*>(data));
        auto token = job->account ? Account::token() : std::nullopt;
        writeOrRemoveAt(job->path, contents(job->account, token, job->server));
      },
      nullptr, 1, FALSE, nullptr);
  g_thread_pool_push(queue, new Job{account, Account::server(), *path}, nullptr);
}

void clear() {
  share(std::nullopt);
}

std::optional<bool> enabled() {
  return std::nullopt;
}

std::vector<std::filesystem::path> hostFolders() {
  std::vector<std::filesystem::path> out;
  const char* home = std::getenv("HOME");
  if (home && *home) out.push_back(std::filesystem::path(home) / ".mozilla/native-messaging-hosts");
  // The XDG rule: a relative XDG_CONFIG_HOME is ignored, as an unset one is.
  std::filesystem::path config;
  if (const char* set = std::getenv("XDG_CONFIG_HOME"); set && *set == '/') config = set;
  else if (home && *home) config = std::filesystem::path(home) / ".config";
  if (!config.empty()) {
    out.push_back(config / "chromium/NativeMessagingHosts");
    out.push_back(config / "google-chrome/NativeMessagingHosts");
  }
  return out;
}

bool hostInstalled() {
  const std::string& name = AppInfo::shared().nativeHost;
  if (name.empty()) return false;
  std::error_code ignored;
  for (const auto& folder : hostFolders())
    if (std::filesystem::is_regular_file(folder / (name + ".json"), ignored)) return true;
  return false;
}

std::optional<std::string> extensionsPage(const std::string& desktopId) {
  std::string id = desktopId;
  for (auto& c : id) c = g_ascii_tolower(c);
  auto named = [&](std::string_view name) { return id.find(name) != std::string::npos; };
  if (named("firefox") || named("librewolf") || named("iceweasel")) return "about:addons";
  if (named("chromium") || named("chrome") || named("brave") || named("vivaldi"))
    return "chrome://extensions/";
  return std::nullopt;
}

void openSettings() {
  GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https");
  const char* id = browser ? g_app_info_get_id(browser) : nullptr;
  auto page = id ? extensionsPage(id) : std::nullopt;
  if (!page) {
    diag(std::string("safari: no page of extensions is known for the browser ") +
         (id ? id : "(none)"));
  } else {
    GList* uris = g_list_append(nullptr, const_cast<char*>(page->c_str()));
    GError* error = nullptr;
    if (!g_app_info_launch_uris(browser, uris, nullptr, &error)) {
      diag(std::string("safari: could not open ") + *page + ": " + error->message);
      g_error_free(error);
    }
    g_list_free(uris);
  }
  if (browser) g_object_unref(browser);
}

void probe() {
  const char* value = std::getenv("TVN_SAFARI_PROBE");
  if (!value) return;
  auto state = enabled();
  std::printf("[tvn-safari] %s enabled=%s error=none\n", AppInfo::shared().extensionId.c_str(),
              state ? (*state ? "true" : "false") : "unknown");
  std::fflush(stdout);
  if (std::string_view(value) == "open") openSettings();
}

}  // namespace tvn::SafariBridge
