// What the host reads from the resources' info.json, once per run: the application group
// whose folder holds the shared sign-in file, and the extensions allowed to call the host
// (the same lists the installed browser manifests carry). Browsers name the caller on the
// command line: Chromium passes the calling extension's origin first, Firefox passes the
// manifest's path and then the extension's id.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tvn {

struct HostInfo {
  std::optional<std::string> group;          // "TVNGroup"
  std::vector<std::string> firefoxIds;       // "TVNSafariExtension"
  std::vector<std::string> chromiumOrigins;  // "TVNChromiumOrigins"

  // TVN_RESOURCE_DIR when set and not empty, else the resources this build was made from.
  static std::filesystem::path resourceDir();
  static HostInfo read(const std::filesystem::path& file);
  static const HostInfo& shared();

  // The caller that the browser named in the program's arguments (without the program's
  // own name), or nothing when they name none.
  static std::optional<std::string> caller(const std::vector<std::string>& args);
  // Whether the arguments name an allowed extension.
  bool allows(const std::vector<std::string>& args) const;

  // The folder of the application group: a folder named after the group in the user's
  // data folder ($XDG_DATA_HOME), as the application makes it. Nothing without a usable
  // group name.
  std::optional<std::filesystem::path> groupFolder() const;
};

}  // namespace tvn
