// The application's fixed properties (its id, the shared group folder, the extension's id,
// the update feed and key), read once from resources/info.json.
#pragma once

#include <optional>
#include <string>

namespace tvn {

struct AppInfo {
  std::string id;
  std::optional<std::string> group;  // "TVNGroup"
  std::string extensionId;           // "TVNSafariExtension"
  std::string updateFeed;
  std::string updatePublicKey;

  static const AppInfo& shared();
};

}  // namespace tvn
