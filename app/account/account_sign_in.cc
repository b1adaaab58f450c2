// Browser sign-in: the authorisation page in a window of our own, the callback checked
// against this attempt's state, and the one-time code exchanged for a device token.
#include <sys/random.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glib.h>

#include "account/account.h"
#include "account/service_client.h"
#include "account/web_auth.h"
#include "base/json_read.h"

namespace tvn {
namespace {

constexpr std::string_view kStateAlphabet = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr int kStateLength = 24;

std::string unescaped(std::string_view text) {
  std::string whole(text);
  char* raw = g_uri_unescape_string(whole.c_str(), nullptr);
  if (!raw) return whole;  // a broken escape: compared as written, so it matches nothing
  std::string result = raw;
  g_free(raw);
  return result;
}

// The value of the first query item named `name`: nothing when there is no such item or it
// has no "=" (an item without a value), else its decoded value, possibly empty.
std::optional<std::string> firstItem(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    auto end = query.find('&');
    std::string_view item = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (item.empty()) continue;
    auto equals = item.find('=');
    if (unescaped(item.substr(0, equals)) != name) continue;
    if (equals == std::string_view::npos) return std::nullopt;
    return unescaped(item.substr(equals + 1));
  }
  return std::nullopt;
}

// The query of a callback address, without the fragment; empty when it has none.
std::string_view queryOf(std::string_view address) {
  auto mark = address.find('?');
  if (mark == std::string_view::npos) return {};
  auto query = address.substr(mark + 1);
  return query.substr(0, query.find('#'));
}

// A number of the reply, whatever its JSON form, as a 64-bit integer; 0 for anything else.
std::int64_t numberAt(const Json& object, std::string_view key) {
  const Json* found = json::member(object, key);
  return found && found->is_number() ? json::integer(*found).value_or(0) : 0;
}

std::string schemeOf(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(uri.substr(0, colon));
  for (auto& c : scheme) c = g_ascii_tolower(c);
  return scheme;
}

}  // namespace

WebAuthStep webAuthStep(std::string_view uri, bool attemptPending) {
  const std::string scheme = schemeOf(uri);
  if (scheme == kCallbackScheme) return attemptPending ? WebAuthStep::take : WebAuthStep::refuse;
  if (scheme == "http" || scheme == "https" || uri == "about:blank") return WebAuthStep::load;
  return WebAuthStep::refuse;
}

std::string Account::makeState() {
  unsigned char bytes[kStateLength];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string state;
  // 256 is a multiple of the alphabet's 32 letters, so every letter is equally likely.
  for (unsigned char byte : bytes) state += kStateAlphabet[byte % kStateAlphabet.size()];
  return state;
}

std::string Account::authAddress(const std::string& state) {
  gchar* value = g_uri_escape_string(state.c_str(), nullptr, FALSE);
  std::string query = std::string("state=") + value;
  g_free(value);
  return ServiceClient::target(server(), "/app/auth", query.c_str()).value_or(server());
}

std::string Account::callbackCode(const std::string& callback, const std::string& state) {
  auto query = queryOf(callback);
  auto given = firstItem(query, "state");
  if (!given || *given != state) throw APIError(0, "bad_callback");
  auto code = firstItem(query, "code");
  if (!code) throw APIError(0, "bad_callback");
  return *code;
}

AccountInfo Account::accountFromExchange(const Json& reply) {
  static const Json kNone = Json::object();
  const Json* user = json::object(reply, "user");
  if (!user) user = &kNone;
  AccountInfo info;
  info.token = json::text(reply, "token").value_or("");
  info.device = numberAt(reply, "device");
  info.userId = numberAt(*user, "id");
  info.name = json::text(*user, "name").value_or("");
  info.email = json::text(*user, "email").value_or("");
  return info;
}

Task<AccountInfo> Account::signIn(WebAuth browser, std::optional<std::int64_t> onlyUser) {
  if (!browser) throw WebAuthError("no sign-in window can be shown");
  const std::string state = makeState();
  // Tasks are made apart from their co_await: GCC 12 destroys temporaries of an awaited
  // expression twice.
  auto shown = browser(authAddress(state));
  auto callback = co_await shown;
  if (!callback) throw APIError(0, "cancelled");
  const std::string code = callbackCode(*callback, state);

  const char* host = g_get_host_name();
  // "platform" stays "mac": the service tells its clients apart by that value.
  Json body{{"code", code}, {"name", host && *host ? host : "Linux"}, {"platform", "mac"}};
  auto exchanged = request("POST", "/devices/exchange", std::move(body));
  Json reply = co_await exchanged;
  AccountInfo info = accountFromExchange(reply);
  if (info.token.empty()) throw APIError(0, "no_token");
  if (onlyUser && info.userId != *onlyUser) {
    // The device the exchange just made for that user is of no use here; left behind it
    // would stand in that user's device list for good.
    try {
      auto revoke =
          request("DELETE", "/devices/" + std::to_string(info.device), std::nullopt, info.token);
      co_await revoke;
    } catch (const std::exception&) {
      // Offline by now: the service lists a device that never syncs, nothing worse.
    }
    throw APIError(0, "other_user");
  }
  co_await save(info);
  co_return info;
}

}  // namespace tvn
