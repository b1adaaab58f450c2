/*
 * Decides who may call the host and where the shared folder lies. shared() loads info.json, then
 * allows() takes the caller from the arguments and looks it up in one of two lists, chosen by its
 * prefix. A missing file or list leaves nothing to match, so the caller is refused.
 */
#include "host_info.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "diag.h"

namespace tvn {
namespace {

constexpr std::string_view kChromiumScheme = "chrome-extension://";

// A lone string counts as a list of one: "a" and ["a", 5] both give just "a".
std::vector<std::string> texts(const nlohmann::json& value) {
  std::vector<std::string> out;
  if (value.is_string()) out.push_back(value.get<std::string>());
  if (value.is_array()) {
    for (const auto& item : value) {
      if (item.is_string()) out.push_back(item.get<std::string>());
    }
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The user's data folder, found as GLib finds it for the application.
std::filesystem::path dataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] != '\0') return data;
  const char* home = std::getenv("HOME");
  // Without HOME, the folder comes from the user's entry in the password database.
  if (!home || home[0] == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user && user->pw_dir ? user->pw_dir : "/";
  }
  return std::filesystem::path(home) / ".local" / "share";
}

}  // namespace

std::filesystem::path HostInfo::resourceDir() {
  const char* chosen = std::getenv("TVN_RESOURCE_DIR");
  if (chosen && chosen[0] != '\0') return chosen;
  // This is a macro fixed at build time, unlike the environment variable of the same name above.
  return TVN_RESOURCE_DIR;
}

HostInfo HostInfo::read(const std::filesystem::path& file) {
  HostInfo info;
  std::ifstream in(file, std::ios::binary);
  // The last argument turns parse exceptions off, so a missing file or broken JSON gives a
  // discarded value, which fails the object test.
  const auto object = nlohmann::json::parse(in, nullptr, false);
  if (!object.is_object()) {
    diag("info.json is missing or unreadable: no caller is allowed");
    return info;
  }
  if (auto it = object.find("TVNGroup"); it != object.end() && it->is_string()) {
    info.group = it->get<std::string>();
  }
  info.firefoxIds = texts(object.value("TVNSafariExtension", nlohmann::json()));
  info.chromiumOrigins = texts(object.value("TVNChromiumOrigins", nlohmann::json()));
  return info;
}

const HostInfo& HostInfo::shared() {
  static const HostInfo info = read(resourceDir() / "info.json");
  return info;
}

std::optional<std::string> HostInfo::caller(const std::vector<std::string>& args) {
  if (!args.empty() && args[0].starts_with(kChromiumScheme)) return args[0];
  if (args.size() >= 2) return args[1];
  return std::nullopt;
}

bool HostInfo::allows(const std::vector<std::string>& args) const {
  auto who = caller(args);
  if (!who) return false;
  // The match is exact, so a listed origin must agree with the argument down to a trailing slash.
  if (who->starts_with(kChromiumScheme)) return contains(chromiumOrigins, *who);
  return contains(firefoxIds, *who);
}

std::optional<std::filesystem::path> HostInfo::groupFolder() const {
  // The group names one folder: nothing that could climb out of the data folder.
  if (!group || group->empty() || *group == "." || *group == ".." ||
      group->find('/') != std::string::npos) {
    return std::nullopt;
  }
  return dataHome() / *group;
}

}  // namespace tvn
