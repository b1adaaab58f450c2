// The account that the application shares with the host through "safari.json" in the
// application group's folder: the service's address, the bearer token and a display name.
// The file is read afresh for every message; any flaw means there is no sign-in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host_info.h"

namespace tvn {

struct SignIn {
  std::string server;  // the service's base address; API paths are appended to it
  std::string token;   // never empty
  std::string name;    // possibly empty

  bool operator==(const SignIn&) const = default;

  // The largest shared file that is read at all.
  static constexpr size_t kMaxFile = 64 * 1024;

  // The sign-in shared in the group folder that `info` names, or nothing.
  static std::optional<SignIn> load(const HostInfo& info = HostInfo::shared());
  // The sign-in in the text of a shared file, or nothing.
  static std::optional<SignIn> parse(std::string_view text);

  // Whether a server address may carry the token: https, or plain http only to a loopback
  // address, and no user name or password in the address.
  static bool usableServer(const std::string& server);

  // The server's address with `path` ("api/v1/ai/edit") appended as path components,
  // one slash between them; the server's query and fragment are left behind. Empty when
  // the server is not a usable address.
  std::string url(std::string_view path) const;
};

}  // namespace tvn
