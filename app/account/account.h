// app/account: the account, its keyring item and the service client, below the model.
//
// The signed-in account and the one way the application talks to the service.
//
// Account is a set of static members: the service address, the account's stored copies (the
// full record in the keyring, a profile without the token in Defaults), a token
// cache, and request(), the authenticated JSON request. Everything here runs on the main
// loop's thread except token(), which any thread may call: the cache sits behind the
// application's one lock, and load() warms it on a GLib worker thread.
//
// Failures of request() are thrown as Account::APIError, also those without an HTTP reply
// (status 0, see APIError), so callers catch one type and judge by status or code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/account_info.h"
#include "account/api_error.h"
#include "account/web_auth.h"
#include "base/task.h"
#include "platform/keyring.h"

namespace tvn {

using Json = nlohmann::json;

class Account {
 public:
  Account() = delete;

  // A failed request; see api_error.h for its codes.
  using APIError = tvn::APIError;

  // The service's base address, chosen once per process: $TVN_SERVER when it parses as a
  // URL, else the user default "server" when it does, else the built-in endpoint. Only
  // https, or plain http to this machine, is taken: the token goes wherever this points,
  // so any other address is refused with a log line and the next choice is tried.
  static std::string server();
  // The choice server() makes from those two inputs (either may be missing).
  static std::string resolveServer(const std::optional<std::string>& environment,
                                   const std::optional<std::string>& stored);
  // The host of server(), or "server" when it has none.
  static std::string serverHost();
  // The service as a name for files and keyring items: the host of `url` reduced to
  // letters, digits, "-" and ".", then "-" and the port when the address names one
  // ("127.0.0.1-8080"); "server" without a host. Of server() when no address is given.
  static std::string serviceKey(std::optional<std::string> url = std::nullopt);

  // The account to start with, or nothing when signed out. A stored profile is returned at
  // once (its token is empty; read token()) while a worker thread warms the token cache.
  // Without a profile, and only the first time ever ("account.checked"), the same worker
  // looks for an account in the keyring and hands one it finds to `restored` on the main
  // loop (load() itself then returns nothing). The main loop never waits on the keyring here.
  static std::optional<AccountInfo> load(std::function<void(AccountInfo)> restored = nullptr);
  // The stored profile alone, as load() would return it, touching neither the keyring nor
  // any setting.
  static std::optional<AccountInfo> stored();

  // The signed-in account's bearer token, or nothing. Gives the cached token, else reads the
  // keyring (blocking) and caches what it finds; while signed out every call reads again.
  static std::optional<std::string> token();

  // Keeps a newly signed-in account: the keyring item first, then the profile and the token
  // cache. When the keyring cannot hold it, nothing is kept, the account stays signed out
  // and APIError{0, "no_keyring"} is thrown: the token is never stored in the clear.
  static Task<void> save(AccountInfo info);

  // Forgets the account: the profile, the keyring item, then the token cache.
  // "account.checked" stays, so the next start does not restore from the keyring.
  static Task<void> clear();

  // The most each kind of reply may hold, with room to spare over what it carries: a page
  // of changes may bring many long notes (a note's text is the service's own, however
  // long); a year of statistics is 366 days and a few top drafts; the usage and the
  // preferences are a few small objects; the devices a list of names and dates.
  struct ReplyLimit {
    static constexpr std::size_t changes = std::size_t{32} << 20;
    static constexpr std::size_t statistics = std::size_t{1} << 20;
    static constexpr std::size_t usage = std::size_t{64} << 10;
    static constexpr std::size_t devices = std::size_t{1} << 20;
    static constexpr std::size_t prefs = std::size_t{64} << 10;
    static constexpr std::size_t other = std::size_t{1} << 20;
  };

  // One JSON request to server() + "/api/v1" + path. The path starts with "/" and may carry
  // an already encoded query after "?" (uids in it are encoded with segment()). Sends
  // "Accept: application/json", with a token "Authorization: Bearer <token>" and with a body
  // its JSON text as "application/json"; times out after 30 seconds. Redirects are not
  // followed (their status fails like any other), and a token only goes over https or to a
  // loopback address. Returns the reply's JSON object ({} when it has none); a status outside
  // 200-299 and every transport failure throw APIError. A body that cannot be written as
  // JSON throws nlohmann's error before anything is sent. Call it on the main loop's thread.
  // The reply is read up to `limit` bytes (a longer one throws APIError{0, "too_large"}
  // without being read further) and parsed off the main thread.
  static Task<Json> request(std::string method, std::string path,
                            std::optional<Json> body = std::nullopt,
                            std::optional<std::string> token = std::nullopt,
                            std::size_t limit = ReplyLimit::other);

  // ---- Browser sign-in ----
  // Shows the service's authorisation page through `browser`, checks that the callback
  // belongs to this attempt, exchanges its code at "/devices/exchange", saves the account
  // and returns it. Throws APIError: "cancelled" when the browser ended with nothing,
  // "bad_callback", "no_token", the exchange's failures and save()'s; and the browser's
  // own WebAuthError (the window closed). Nothing is kept unless it succeeds. With `onlyUser`,
  // an account of any other user is not kept either: its new device is signed out again at
  // the service (as far as it can be) and APIError{0, "other_user"} is thrown.
  static Task<AccountInfo> signIn(WebAuth browser,
                                  std::optional<std::int64_t> onlyUser = std::nullopt);
  // A new attempt's state: 24 characters of "abcdefghijkmnpqrstuvwxyz23456789".
  static std::string makeState();
  // server() + "/app/auth?state=" + the state.
  static std::string authAddress(const std::string& state);
  // The code of a callback for the attempt with `state`: its first "state" must equal it
  // and its first "code" must have a value (an empty value counts). Throws "bad_callback".
  static std::string callbackCode(const std::string& callback, const std::string& state);
  // The exchange's reply as an account; absent or mistyped fields read as empty or 0.
  static AccountInfo accountFromExchange(const Json& reply);

  // Percent-encodes text as one path segment ("a/b c" -> "a%2Fb%20c"; "." and ".." are
  // escaped twice, so that no segment walks).
  static std::string segment(std::string_view text);

  // The account's keyring, and (for tests) the service address. Unless replaced, the keyring
  // is the Secret Service item "com.tavrin.mac." + serviceKey(). Replacing the keyring
  // empties the token cache.
  static void useKeyring(std::shared_ptr<Keyring> keyring);
  static void useServer(std::string url);
};

}  // namespace tvn
