// The application's fixed properties (its id, the shared group folder, the extension's id,
// the update feed and key, the version), read once from resources/info.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tvn {

struct AppInfo {
  std::string id;
  std::optional<std::string> group;  // "TVNGroup"
  std::string extensionId;           // "TVNSafariExtension"
  std::string nativeHost;            // "TVNNativeHost": the name the browsers know the host by
  std::string updateFeed;
  std::string updatePublicKey;
  std::string version = "?";  // "version": the release, "1.4.2"
  std::string build = "?";    // "build": the build number of that release

  static const AppInfo& shared();

  // The resource folder (the editor page, the tables, info.json): TVN_RESOURCE_DIR when set
  // and not empty, else the one this build was made with.
  static std::filesystem::path resourceDir();

  // The running program's own file, as the system knows it (never from the environment or
  // the working folder); empty when it cannot be told.
  static std::filesystem::path programFile();
};

}  // namespace tvn
