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

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/account_info.h"
#include "account/api_error.h"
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
  // URL, else the user default "server" when it does, else the built-in endpoint.
  static std::string server();
  // The choice server() makes from those two inputs (either may be missing).
  static std::string resolveServer(const std::optional<std::string>& environment,
                                   const std::optional<std::string>& stored);
  // The host of server(), or "server" when it has none.
  static std::string serverHost();

  // The account to start with, or nothing when signed out. A stored profile is returned at
  // once (its token is empty; read token()) while a worker thread warms the token cache.
  // Without a profile, and only the first time ever ("account.checked"), the account is
  // restored from the keyring; that one read blocks. Never fails.
  static std::optional<AccountInfo> load();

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

  // One JSON request to server() + "/api/v1" + path. The path starts with "/" and may carry
  // an already encoded query after "?" (uids in it are encoded with segment()). Sends
  // "Accept: application/json", with a token "Authorization: Bearer <token>" and with a body
  // its JSON text as "application/json"; times out after 30 seconds. Redirects are not
  // followed (their status fails like any other), and a token only goes over https or to a
  // loopback address. Returns the reply's JSON object ({} when it has none); a status outside
  // 200-299 and every transport failure throw APIError. A body that cannot be written as
  // JSON throws nlohmann's error before anything is sent. Call it on the main loop's thread.
  static Task<Json> request(std::string method, std::string path,
                            std::optional<Json> body = std::nullopt,
                            std::optional<std::string> token = std::nullopt);

  // Percent-encodes text as one path segment ("a/b c" -> "a%2Fb%20c"; "." and ".." are
  // escaped twice, so that no segment walks).
  static std::string segment(std::string_view text);

  // The account's keyring, and (for tests) the service address. Unless replaced, the keyring
  // is the Secret Service item "com.tavrin.mac." + serverHost(). Replacing the keyring
  // empties the token cache.
  static void useKeyring(std::shared_ptr<Keyring> keyring);
  static void useServer(std::string url);
};

}  // namespace tvn
