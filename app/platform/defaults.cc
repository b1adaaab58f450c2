#include "platform/defaults.h"

#include <glib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "base/atomic_file.h"
#include "base/diag.h"

namespace tvn {
namespace {

using nlohmann::json;

// The folder named by an XDG variable, when it is set to an absolute path (relative values
// are invalid by the XDG rules), else GLib's answer. GLib caches its answer for the process,
// so the variable is read here directly to let tests move the folders.
std::filesystem::path xdgFolder(const char* variable, const char* (*fallback)()) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  return fallback();
}

struct Cache {
  std::mutex lock;
  bool loaded = false;
  std::filesystem::path file;
  json values = json::object();
};

Cache& cache() {
  static Cache shared;
  return shared;
}

void loadLocked(Cache& c) {
  if (c.loaded) return;
  c.loaded = true;
  c.file = Defaults::file();
  c.values = json::object();
  std::ifstream in(c.file, std::ios::binary);
  if (!in) return;  // no defaults yet
  std::stringstream text;
  text << in.rdbuf();
  json parsed = json::parse(text.str(), nullptr, false);
  if (parsed.is_object()) {
    c.values = std::move(parsed);
  } else {
    diag("defaults: " + c.file.string() + " is not a JSON object; starting from none");
  }
}

void storeLocked(Cache& c) {
  auto folder = c.file.parent_path();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    diag("defaults: cannot create " + folder.string() + ": " + std::strerror(errno));
    return;
  }
  writeFileAtomically(c.file, c.values.dump(2) + "\n");
}

std::optional<json> read(std::string_view key) {
  auto& c = cache();
  std::lock_guard guard(c.lock);
  loadLocked(c);
  auto found = c.values.find(key);
  if (found == c.values.end()) return std::nullopt;
  return *found;
}

void write(std::string_view key, json value) {
  auto& c = cache();
  std::lock_guard guard(c.lock);
  loadLocked(c);
  auto found = c.values.find(key);
  if (found != c.values.end() && *found == value) return;  // nothing to write
  c.values[std::string(key)] = std::move(value);
  storeLocked(c);
}

}  // namespace

std::optional<std::string> Defaults::getString(std::string_view key) {
  auto value = read(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<bool> Defaults::getBool(std::string_view key) {
  auto value = read(key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<int64_t> Defaults::getInt(std::string_view key) {
  auto value = read(key);
  if (!value || !value->is_number()) return std::nullopt;
  if (value->is_number_unsigned()) {
    auto n = value->get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(n);
  }
  if (value->is_number_integer()) return value->get<int64_t>();
  double d = std::trunc(value->get<double>());
  // 2^63 itself is out of range, and is exactly representable as a double.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  return static_cast<int64_t>(d);
}

std::optional<double> Defaults::getDouble(std::string_view key) {
  auto value = read(key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<json> Defaults::getJson(std::string_view key) {
  return read(key);
}

std::optional<std::vector<std::string>> Defaults::getStrings(std::string_view key) {
  auto value = read(key);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> list;
  for (const auto& item : *value) {
    if (!item.is_string()) return std::nullopt;
    list.push_back(item.get<std::string>());
  }
  return list;
}

bool Defaults::contains(std::string_view key) {
  return read(key).has_value();
}

void Defaults::setString(std::string_view key, std::string_view value) {
  write(key, std::string(value));
}
void Defaults::setBool(std::string_view key, bool value) {
  write(key, value);
}
void Defaults::setInt(std::string_view key, int64_t value) {
  write(key, value);
}
void Defaults::setDouble(std::string_view key, double value) {
  // JSON has no infinities or NaN; such a value could never be read back.
  if (!std::isfinite(value)) {
    diag("defaults: " + std::string(key) + " is not a finite number; not stored");
    return;
  }
  write(key, value);
}
void Defaults::setJson(std::string_view key, const json& value) {
  write(key, value);
}
void Defaults::setStrings(std::string_view key, const std::vector<std::string>& value) {
  write(key, value);
}

void Defaults::remove(std::string_view key) {
  auto& c = cache();
  std::lock_guard guard(c.lock);
  loadLocked(c);
  auto found = c.values.find(key);
  if (found == c.values.end()) return;
  c.values.erase(found);
  storeLocked(c);
}

std::filesystem::path Defaults::file() {
  return xdgFolder("XDG_CONFIG_HOME", g_get_user_config_dir) / "tavrin" / "defaults.json";
}

void Defaults::resetCache() {
  auto& c = cache();
  std::lock_guard guard(c.lock);
  c.loaded = false;
  c.values = json::object();
}

std::filesystem::path Defaults::dataDir() {
  const char* chosen = std::getenv("TVN_DATA_DIR");
  if (chosen && chosen[0] != '\0') return chosen;
  return xdgFolder("XDG_DATA_HOME", g_get_user_data_dir) / "tavrin";
}

bool Defaults::makeDataDir() {
  auto folder = dataDir();
  for (const auto& path : {folder, folder / "accounts"}) {
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
      diag("defaults: cannot create " + path.string() + ": " + std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace tvn
