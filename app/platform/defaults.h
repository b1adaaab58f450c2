// app/platform: small layers standing in for the desktop's services, each behind an interface.
//
// The user defaults: small named values that outlive the process (window state, choices,
// queues waiting for the service), kept as one JSON object in
// $XDG_CONFIG_HOME/tavrin/defaults.json, and the data folder where databases and pictures go.
// Not for drafts or notes (the store holds those) nor for secrets (the keyring does).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvn {

class Defaults {
 public:
  Defaults() = delete;

  // Readers give nothing when the key is absent or holds a value of another kind. Numbers
  // read as integers are truncated toward zero.
  static std::optional<std::string> getString(std::string_view key);
  static std::optional<bool> getBool(std::string_view key);
  static std::optional<int64_t> getInt(std::string_view key);
  static std::optional<double> getDouble(std::string_view key);
  static std::optional<nlohmann::json> getJson(std::string_view key);
  static std::optional<std::vector<std::string>> getStrings(std::string_view key);
  static bool contains(std::string_view key);

  // A change is kept at once and written to the file shortly after, atomically, together
  // with the others made meanwhile. A failed write is reported on the diagnostic log; the
  // value stays in memory for the rest of the process.
  static void setString(std::string_view key, std::string_view value);
  static void setBool(std::string_view key, bool value);
  static void setInt(std::string_view key, int64_t value);
  static void setDouble(std::string_view key, double value);
  static void setJson(std::string_view key, const nlohmann::json& value);
  static void setStrings(std::string_view key, const std::vector<std::string>& value);
  static void remove(std::string_view key);

  // Writes pending changes now (quitting, replacing the process, tests reading the file).
  static void flush();
  // How long a burst of changes may gather before it is written (300 ms); tests lengthen it
  // to see that changes wait for flush().
  static void setWriteDelay(std::chrono::milliseconds delay);

  // The defaults file: $XDG_CONFIG_HOME/tavrin/defaults.json. An unreadable one (not a JSON
  // object, over 1 MB, nested over 64 deep) is kept as defaults.json.broken.
  static std::filesystem::path file();

  // Writes what is pending, then forgets what was read, so the next access reads the file again
  // from the configuration folder the environment names then. Tests use it after pointing
  // XDG_CONFIG_HOME elsewhere.
  static void resetCache();

  // The data folder: TVN_DATA_DIR when set and not empty, else $XDG_DATA_HOME/tavrin.
  // Computed on every call and not created.
  static std::filesystem::path dataDir();

  // Creates the data folder and its "accounts" folder, readable only by the user (0700).
  // Folders that already exist are left as they are. Returns false when either is missing.
  static bool makeDataDir();
};

}  // namespace tvn
