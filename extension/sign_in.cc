#include "sign_in.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include "private_file.h"

namespace tvn {
namespace {

// Owns a GUri.
struct Uri {
  GUri* uri = nullptr;
  explicit Uri(const std::string& text)
      : uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr)) {}
  ~Uri() {
    if (uri) g_uri_unref(uri);
  }
  Uri(const Uri&) = delete;
  Uri& operator=(const Uri&) = delete;
};

bool isLoopback(const char* host) {
  GInetAddress* address = g_inet_address_new_from_string(host);
  if (!address) return false;
  const bool loopback = g_inet_address_get_is_loopback(address);
  g_object_unref(address);
  return loopback;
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
  const auto object = nlohmann::json::parse(text, nullptr, false);
  if (!object.is_object() || object.empty()) return std::nullopt;
  auto server = object.find("server");
  auto token = object.find("token");
  if (server == object.end() || !server->is_string() || token == object.end() ||
      !token->is_string()) {
    return std::nullopt;
  }
  SignIn signIn{server->get<std::string>(), token->get<std::string>(), {}};
  if (signIn.token.empty() || !usableServer(signIn.server)) return std::nullopt;
  if (auto name = object.find("name"); name != object.end() && name->is_string()) {
    signIn.name = name->get<std::string>();
  }
  return signIn;
}

bool SignIn::usableServer(const std::string& server) {
  Uri parsed(server);
  if (!parsed.uri || g_uri_get_userinfo(parsed.uri)) return false;
  const char* scheme = g_uri_get_scheme(parsed.uri);
  const char* host = g_uri_get_host(parsed.uri);
  if (!scheme || !host || host[0] == '\0') return false;
  if (g_ascii_strcasecmp(scheme, "https") == 0) return true;
  return g_ascii_strcasecmp(scheme, "http") == 0 && isLoopback(host);
}

std::string SignIn::url(std::string_view path) const {
  Uri parsed(server);
  if (!parsed.uri) return {};
  std::string joined = g_uri_get_path(parsed.uri);
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  joined += '/';
  joined.append(path);
  GUri* built = g_uri_build(G_URI_FLAGS_ENCODED, g_uri_get_scheme(parsed.uri), nullptr,
                            g_uri_get_host(parsed.uri), g_uri_get_port(parsed.uri), joined.c_str(),
                            nullptr, nullptr);
  char* text = g_uri_to_string(built);
  std::string out = text;
  g_free(text);
  g_uri_unref(built);
  return out;
}

}  // namespace tvn
