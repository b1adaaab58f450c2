/*
 * Loads the application's properties from JSON on first use and keeps them for the life of the
 * process. A missing file, bad JSON or a value of the wrong type leaves defaults in place instead
 * of throwing.
 */
#include "base/app_info.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/diag.h"
#include "base/json_read.h"

namespace tvn {
namespace {

AppInfo read() {
  AppInfo info;
  std::ifstream in(AppInfo::resourceDir() / "info.json");
  // With exceptions off, a missing file and broken JSON both give a discarded value, which fails
  // the object test below.
  auto object = nlohmann::json::parse(in, nullptr, false);
  if (!object.is_object()) {
    diag("info.json is missing or unreadable");
    return info;
  }
  info.id = json::text(object, "id").value_or("");
  info.group = json::text(object, "TVNGroup");
  info.extensionId = json::text(object, "TVNSafariExtension").value_or("");
  info.nativeHost = json::text(object, "TVNNativeHost").value_or("");
  info.updateFeed = json::text(object, "updateFeed").value_or("");
  info.updatePublicKey = json::text(object, "updatePublicKey").value_or("");
  info.version = json::text(object, "version").value_or("?");
  info.build = json::text(object, "build").value_or("?");
  return info;
}

}  // namespace

const AppInfo& AppInfo::shared() {
  // Later changes to TVN_RESOURCE_DIR move resourceDir() but not these values.
  static const AppInfo info = read();
  return info;
}

std::filesystem::path AppInfo::resourceDir() {
  const char* chosen = std::getenv("TVN_RESOURCE_DIR");
  if (chosen && chosen[0] != '\0') return chosen;
  return TVN_RESOURCE_DIR;
}

std::filesystem::path AppInfo::programFile() {
  std::error_code failed;
  auto self = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return {};
  return self;
}

}  // namespace tvn
