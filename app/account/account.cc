// Where the account is kept: the service address, the profile in the user defaults, the full
// record in the keyring, and the token cache behind the application's one lock.
#include "account/account.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include <gio/gio.h>

#include "account/service_client.h"
#include "base/diag.h"
#include "platform/defaults.h"

#ifndef TVN_DEFAULT_SERVER
#define TVN_DEFAULT_SERVER "https://tavrin.app"
#endif

namespace tvn {
namespace {

constexpr const char* kProfileKey = "account.profile";
constexpr const char* kCheckedKey = "account.checked";
constexpr const char* kServerKey = "server";

bool parsesAsUrl(const std::optional<std::string>& text) {
  return text && !text->empty() && g_uri_is_valid(text->c_str(), G_URI_FLAGS_NONE, nullptr);
}

// A service address that may be used: it parses, and the token may go there. `origin`
// names where it came from in the refusal's log line; the address itself is not logged, as
// it may carry a password.
bool usableServer(const std::optional<std::string>& text, const char* origin) {
  if (!parsesAsUrl(text)) return false;
  if (ServiceClient::mayCarryToken(*text)) return true;
  diag(std::string("account: the service address in ") + origin +
       " is refused: only https, or http to this machine, may carry the token");
  return false;
}

std::string& resolvedServer() {
  static std::string server = [] {
    const char* environment = std::getenv("TVN_SERVER");
    return Account::resolveServer(
        environment ? std::optional<std::string>(environment) : std::nullopt,
        Defaults::getString(kServerKey));
  }();
  return server;
}

// What the token lock guards: the cache, and the keyring it is filled from (so that a worker
// thread never sees the keyring being replaced).
struct TokenState {
  std::mutex tokenLock;
  std::optional<std::string> cachedToken;
  std::shared_ptr<Keyring> keyring;
};

TokenState& tokenState() {
  static TokenState state;
  return state;
}

// Call with the token lock held.
std::shared_ptr<Keyring>& keyringLocked() {
  auto& state = tokenState();
  if (!state.keyring) state.keyring = makeSecretKeyring("com.tavrin.mac." + Account::serviceKey());
  return state.keyring;
}

std::shared_ptr<Keyring> currentKeyring() {
  std::lock_guard lock(tokenState().tokenLock);
  return keyringLocked();
}

std::optional<AccountInfo> readKeyring(Keyring& keyring) {
  auto record = keyring.read();
  if (!record) return std::nullopt;
  return AccountInfo::fromJson(*record);
}

// The profile and the cache; the keyring already holds the full record.
void remember(const AccountInfo& info) {
  AccountInfo profile = info;
  profile.token.clear();
  Defaults::setJson(kProfileKey, profile.toJson());
  std::lock_guard lock(tokenState().tokenLock);
  if (info.token.empty()) {
    tokenState().cachedToken.reset();
  } else {
    tokenState().cachedToken = info.token;
  }
}

// Warms the token cache from `keyring`, unless it was replaced meanwhile (its own reads
// then fill the cache) or the cache holds a token already.
void warmToken(const std::shared_ptr<Keyring>& keyring) {
  auto& state = tokenState();
  std::lock_guard lock(state.tokenLock);
  if (state.keyring != keyring || state.cachedToken) return;
  auto info = readKeyring(*keyring);
  if (info && !info->token.empty()) state.cachedToken = info->token;
}

// Whether an account read from `keyring` is still the one it holds: the keyring was not
// replaced, and no other account was signed in (and cached) while it was read.
bool stillCurrent(const std::shared_ptr<Keyring>& keyring, const AccountInfo& info) {
  auto& state = tokenState();
  std::lock_guard lock(state.tokenLock);
  return state.keyring == keyring && (!state.cachedToken || *state.cachedToken == info.token);
}

// The one start-up read of the keyring, on a worker thread. With `restored`, the account
// found there (if any) is handed to it back on the main loop, unless by then the keyring
// holds another: a sign-in that ended during the read is never undone by it.
void readKeyringInBackground(std::shared_ptr<Keyring> keyring,
                             std::function<void(AccountInfo)> restored) {
  using Restored = std::function<void(AccountInfo)>;
  struct Work {
    std::shared_ptr<Keyring> keyring;
    Restored restored;
  };
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, new Work{std::move(keyring), std::move(restored)},
                       [](gpointer data) { delete static_cast<Work*>(data); });
  g_task_run_in_thread(task, [](GTask*, gpointer, gpointer data, GCancellable*) {
    auto* work = static_cast<Work*>(data);
    if (!work->restored) {
      warmToken(work->keyring);
      return;
    }
    auto found = readKeyring(*work->keyring);
    if (!found || found->token.empty()) return;
    struct Handoff {
      Work work;
      AccountInfo info;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer handoff) {
          auto* h = static_cast<Handoff*>(handoff);
          if (!stillCurrent(h->work.keyring, h->info)) {
            diag("account: another account was signed in while the keyring was read; it stays");
            return G_SOURCE_REMOVE;
          }
          remember(h->info);
          h->work.restored(h->info);
          return G_SOURCE_REMOVE;
        },
        new Handoff{*work, std::move(*found)},
        [](gpointer handoff) { delete static_cast<Handoff*>(handoff); });
  });
  g_object_unref(task);
}

}  // namespace

std::string Account::resolveServer(const std::optional<std::string>& environment,
                                   const std::optional<std::string>& stored) {
  if (usableServer(environment, "TVN_SERVER")) return *environment;
  if (usableServer(stored, "the \"server\" setting")) return *stored;
  return TVN_DEFAULT_SERVER;
}

std::string Account::server() {
  return resolvedServer();
}

std::string Account::serverHost() {
  GUri* uri = g_uri_parse(server().c_str(), G_URI_FLAGS_NONE, nullptr);
  std::string host;
  if (uri) {
    if (const char* h = g_uri_get_host(uri)) host = h;
    g_uri_unref(uri);
  }
  return host.empty() ? "server" : host;
}

std::string Account::serviceKey(std::optional<std::string> url) {
  GUri* uri = g_uri_parse(url ? url->c_str() : server().c_str(), G_URI_FLAGS_NONE, nullptr);
  std::string key;
  int port = -1;
  if (uri) {
    if (const char* host = g_uri_get_host(uri)) {
      for (const char* c = host; *c; ++c) {
        if (g_ascii_isalnum(*c) || *c == '-' || *c == '.') key += *c;
      }
    }
    port = g_uri_get_port(uri);
    g_uri_unref(uri);
  }
  if (key.empty()) return "server";
  if (port > 0) {
    key += '-';
    key += std::to_string(port);
  }
  return key;
}

std::optional<AccountInfo> Account::stored() {
  auto profile = Defaults::getJson(kProfileKey);
  return profile ? AccountInfo::fromJson(*profile) : std::nullopt;
}

std::optional<AccountInfo> Account::load(std::function<void(AccountInfo)> restored) {
  // Made here, on the main thread, before the worker reads it; the worker reads this one
  // even when it is replaced meanwhile.
  auto keyring = currentKeyring();
  if (auto profile = stored()) {
    readKeyringInBackground(std::move(keyring), nullptr);
    return profile;
  }
  if (Defaults::getBool(kCheckedKey).value_or(false)) return std::nullopt;
  Defaults::setBool(kCheckedKey, true);
  if (restored) readKeyringInBackground(std::move(keyring), std::move(restored));
  return std::nullopt;
}

std::optional<std::string> Account::token() {
  auto& state = tokenState();
  std::lock_guard lock(state.tokenLock);
  if (!state.cachedToken) {
    auto info = readKeyring(*keyringLocked());
    if (info && !info->token.empty()) state.cachedToken = info->token;
  }
  return state.cachedToken;
}

Task<void> Account::save(AccountInfo info) {
  auto keyring = currentKeyring();
  if (!co_await keyring->write(info.toJson())) {
    diag("account: the keyring did not take the account; it stays signed out");
    throw APIError(0, "no_keyring");
  }
  remember(info);
}

Task<void> Account::clear() {
  Defaults::remove(kProfileKey);
  auto keyring = currentKeyring();
  co_await keyring->remove();
  // Only now: a read between the start and here would still find the item and cache it again.
  std::lock_guard lock(tokenState().tokenLock);
  tokenState().cachedToken.reset();
}

void Account::useKeyring(std::shared_ptr<Keyring> keyring) {
  std::lock_guard lock(tokenState().tokenLock);
  tokenState().keyring = std::move(keyring);
  tokenState().cachedToken.reset();
}

void Account::useServer(std::string url) {
  resolvedServer() = std::move(url);
}

}  // namespace tvn
