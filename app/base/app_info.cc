#include "base/app_info.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "base/diag.h"

namespace tvn {
namespace {

std::string text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

AppInfo read() {
  AppInfo info;
  std::ifstream in(AppInfo::resourceDir() / "info.json");
  auto object = nlohmann::json::parse(in, nullptr, false);
  if (!object.is_object()) {
    diag("info.json is missing or unreadable");
    return info;
  }
  info.id = text(object, "id");
  if (auto it = object.find("TVNGroup"); it != object.end() && it->is_string())
    info.group = it->get<std::string>();
  info.extensionId = text(object, "TVNSafariExtension");
  info.updateFeed = text(object, "updateFeed");
  info.updatePublicKey = text(object, "updatePublicKey");
  return info;
}

}  // namespace

const AppInfo& AppInfo::shared() {
  static const AppInfo info = read();
  return info;
}

std::filesystem::path AppInfo::resourceDir() {
  const char* chosen = std::getenv("TVN_RESOURCE_DIR");
  if (chosen && chosen[0] != '\0') return chosen;
  return TVN_RESOURCE_DIR;
}

}  // namespace tvn
