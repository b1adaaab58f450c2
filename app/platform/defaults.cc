#include "platform/defaults.h"

#include <glib.h>
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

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

// Changes are kept in memory at once and reach the file shortly after, in one write for a
// burst of them: a draft switch writes "lastUid", and a fsync for each would stall the main
// loop. The write runs on a writer thread of its own; flush() writes at once (quit, exec).
std::atomic<std::chrono::milliseconds::rep> writeDelay{300};
// Larger or deeper files are not ours: they are set aside rather than parsed.
constexpr uintmax_t kMaxFileBytes = 1 << 20;
constexpr int kMaxDepth = 64;

struct Cache {
  std::mutex lock;      // everything below but the file writes
  std::mutex fileLock;  // one write at a time, in the order the changes were made
  std::condition_variable wake;
  bool loaded = false;
  bool dirty = false;
  bool writerRunning = false;
  std::filesystem::path file;
  json values = json::object();
};

// Never destroyed: the writer thread may still wait on it while the process exits.
Cache& cache() {
  static Cache* shared = new Cache;
  return *shared;
}

// The nesting depth of a JSON text, counting brackets outside strings.
int depthOf(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

// The JSON reader refuses a whole text for one number past a double's range (1e400), so
// such numbers are read as null: that one setting falls back to its default, as a value of
// the wrong type does, and every other setting is kept.
std::string nullOverflowingNumbers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        inString = false;
      ++i;
    } else if (c == '"') {
      inString = true;
      out += c;
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t end = text.find_first_not_of("0123456789+-.eE", i);
      if (end == std::string_view::npos) end = text.size();
      const std::string number(text.substr(i, end - i));
      // Read in the C locale: the decimal point of JSON is always '.'.
      static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
      const double value = strtod_l(number.c_str(), nullptr, plain);
      out += std::isinf(value) ? std::string("null") : number;
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// A file we cannot read is the user's settings all the same: it is kept beside ours, so the
// next write cannot destroy it.
void setAside(const std::filesystem::path& file, const std::string& why) {
  auto broken = file;
  broken += ".broken";
  std::error_code error;
  std::filesystem::rename(file, broken, error);
  diag("defaults: " + file.string() + " " + why + "; kept as " + broken.string() +
       (error ? " failed: " + error.message() : std::string()) + "; starting from none");
}

void loadLocked(Cache& c) {
  if (c.loaded) return;
  c.loaded = true;
  c.file = Defaults::file();
  c.values = json::object();
  std::error_code error;
  auto size = std::filesystem::file_size(c.file, error);
  if (error) return;  // no defaults yet
  if (size > kMaxFileBytes) return setAside(c.file, "is larger than 1 MB");
  std::ifstream in(c.file, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  if (depthOf(bytes) > kMaxDepth) return setAside(c.file, "is nested too deeply");
  json parsed = json::parse(nullOverflowingNumbers(bytes), nullptr, false);
  if (!parsed.is_object()) return setAside(c.file, "is not a JSON object");
  c.values = std::move(parsed);
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  auto folder = file.parent_path();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    diag("defaults: cannot create " + folder.string() + ": " + std::strerror(errno));
    return;
  }
  writeFileAtomically(file, bytes);
}

// Writes what is pending, if anything. The file lock is taken before the values are read,
// so two flushes can never put an older state on disk after a newer one.
void flushPending(Cache& c) {
  std::lock_guard fileGuard(c.fileLock);
  std::filesystem::path file;
  std::string bytes;
  {
    std::lock_guard guard(c.lock);
    if (!c.dirty) return;
    c.dirty = false;
    file = c.file;
    bytes = c.values.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  }
  writeFile(file, bytes);
}

void writerLoop() {
  auto& c = cache();
  for (;;) {
    {
      std::unique_lock guard(c.lock);
      c.wake.wait(guard, [&] { return c.dirty; });
      // Let a burst of changes settle into one write.
      c.wake.wait_for(guard, std::chrono::milliseconds(writeDelay.load()));
    }
    flushPending(c);
  }
}

void markDirtyLocked(Cache& c) {
  c.dirty = true;
  if (!c.writerRunning) {
    c.writerRunning = true;
    std::thread(writerLoop).detach();
    // A process that ends without quitting through the application still writes.
    std::atexit([] { Defaults::flush(); });
  }
  c.wake.notify_one();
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
  markDirtyLocked(c);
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
  markDirtyLocked(c);
}

std::filesystem::path Defaults::file() {
  return xdgFolder("XDG_CONFIG_HOME", g_get_user_config_dir) / "tavrin" / "defaults.json";
}

void Defaults::setWriteDelay(std::chrono::milliseconds delay) {
  writeDelay = delay.count();
}

void Defaults::flush() {
  flushPending(cache());
}

void Defaults::resetCache() {
  auto& c = cache();
  flushPending(c);  // what was set belongs in the file it was read from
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
