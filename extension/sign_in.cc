/*
 * Turns the shared file into a SignIn and builds request addresses from it. load() reads the file,
 * parse() checks its JSON and the server address, and url() later puts an API path behind that
 * address. Checking and building both go through parseAddress() and usable(), so an address is
 * judged by the same rules when it is read and when it is used.
 */
#include "sign_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "bounded_json.h"
#include "private_file.h"
#include "shared/loopback_host.h"

namespace tvn {
namespace {

// The pieces of an absolute http(s)-style address that the host needs. Parsed here rather
// than with GLib so that answering "state" loads no library beyond the C++ runtime.
struct Address {
  std::string scheme;     // lower case
  std::string authority;  // host and port as written
  std::string host;       // without the brackets of an IPv6 literal
  std::string path;
};

bool isAlpha(char c) {
  // isalpha is undefined for negative values other than EOF, and a non-ASCII byte is negative
  // where char is signed; hence the cast.
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHostChar(char c) {
  static constexpr std::string_view kOther = "-._~%!$&'()*+,;=";
  return isAlpha(c) || isDigit(c) || kOther.find(c) != std::string_view::npos;
}
bool isVisible(char c) {
  // Non-ASCII bytes fail either way: as negative values where char is signed, as values above 0x7E
  // where it is not.
  return c > 0x20 && c < 0x7F;
}

std::optional<Address> parseAddress(std::string_view text) {
  Address out;
  const size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
  for (char c : text.substr(0, colon)) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    out.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  text.remove_prefix(colon + 3);
  if (!std::all_of(text.begin(), text.end(), isVisible)) return std::nullopt;
  // npos is the largest size_t, so min turns "none found" into the end of the text.
  const size_t end = std::min(text.find_first_of("/?#"), text.size());
  out.authority = text.substr(0, end);
  const size_t pathEnd = std::min(text.find_first_of("?#"), text.size());
  // A '?' or '#' straight after the host leaves the path empty, even if a '/' follows later in the
  // query.
  out.path = text.substr(end, std::max(end, pathEnd) - end);

  // No user name or password: the address must not carry credentials of its own.
  std::string_view rest = out.authority;
  if (rest.find('@') != std::string_view::npos) return std::nullopt;
  // For "[::1]:8080" the host becomes "::1" and ":8080" stays in rest for the port check. The
  // brackets are handled first because the colons inside them would otherwise look like the start
  // of a port.
  if (rest.starts_with('[')) {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = rest.substr(1, close - 1);
    in6_addr ignored{};
    if (inet_pton(AF_INET6, out.host.c_str(), &ignored) != 1) return std::nullopt;
    rest.remove_prefix(close + 1);
  } else {
    const size_t port = std::min(rest.find(':'), rest.size());
    out.host = rest.substr(0, port);
    if (out.host.empty() || !std::all_of(out.host.begin(), out.host.end(), isHostChar)) {
      return std::nullopt;
    }
    rest.remove_prefix(port);
  }
  if (!rest.empty()) {
    // Six characters are the colon and at most five digits, so stoi cannot overflow: 99999
    // converts and then fails the range check. A colon without digits is accepted.
    if (rest[0] != ':' || rest.size() > 6) return std::nullopt;
    rest.remove_prefix(1);
    if (!std::all_of(rest.begin(), rest.end(), isDigit)) return std::nullopt;
    if (!rest.empty() && std::stoi(std::string(rest)) > 65535) return std::nullopt;
  }
  return out;
}

bool usable(const Address& address) {
  return address.scheme == "https" || (address.scheme == "http" && isLoopbackHost(address.host));
}

}  // namespace

std::optional<SignIn> SignIn::load(const HostInfo& info) {
  auto folder = info.groupFolder();
  if (!folder) return std::nullopt;
  auto text = readPrivateFile(*folder / "safari.json", kMaxFile);
  if (!text) return std::nullopt;
  return parse(*text);
}

std::optional<SignIn> SignIn::parse(std::string_view text) {
  const auto object = parseBounded(text);
  if (!object.is_object() || object.empty()) return std::nullopt;
  auto server = object.find("server");
  auto token = object.find("token");
  if (server == object.end() || !server->is_string() || token == object.end() ||
      !token->is_string()) {
    return std::nullopt;
  }
  SignIn signIn{server->get<std::string>(), token->get<std::string>(), {}};
  if (signIn.token.empty() || !usableServer(signIn.server)) return std::nullopt;
  // The name is optional: when it is missing or not a string, it stays empty and the sign-in still
  // counts.
  if (auto name = object.find("name"); name != object.end() && name->is_string()) {
    signIn.name = name->get<std::string>();
  }
  return signIn;
}

bool SignIn::usableServer(const std::string& server) {
  auto address = parseAddress(server);
  return address && usable(*address);
}

std::string SignIn::url(std::string_view path) const {
  // server is a public field that need not have come through parse(), so it is checked again
  // before an address is built from it.
  auto address = parseAddress(server);
  if (!address || !usable(*address)) return {};
  // Trailing slashes are dropped before the join: "/base//" with "api" gives "/base/api", and a
  // bare "/" gives "/api".
  std::string joined = address->path;
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  return address->scheme + "://" + address->authority + joined + "/" + std::string(path);
}

}  // namespace tvn
