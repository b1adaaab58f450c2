#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "base/diag.h"

namespace tvn {
namespace {

void report(const std::filesystem::path& path, std::string_view step) {
  diag("file: " + std::string(step) + " " + path.string() + ": " + std::strerror(errno));
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The rename is only durable once the folder's entry is on disk as well.
void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The process's umask, read without changing it (umask() can only be read by setting it,
// which would race with files other threads create); none when the kernel does not say.
std::optional<mode_t> currentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("Umask:")) continue;
    try {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A new file of the user's, as open() with 0666 would make it; the owner-only mode when the
// umask is unknown.
bool openToUmask(int fd, const std::filesystem::path& path) {
  auto mask = currentUmask();
  if (!mask) return true;
  if (::fchmod(fd, 0666 & ~*mask & 07777) == 0) return true;
  report(path, "set the mode of");
  return false;
}

// Makes an empty temporary file (mode 0600) beside path; returns its open descriptor.
int makeTemporary(const std::filesystem::path& path, std::string& temporary) {
  temporary = path.string() + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) report(path, "create temporary for");
  return fd;
}

bool syncAndRename(int fd, const std::string& temporary, const std::filesystem::path& path) {
  if (::fsync(fd) != 0) {
    report(path, "sync");
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  ::close(fd);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    report(path, "rename onto");
    ::unlink(temporary.c_str());
    return false;
  }
  syncFolder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
  return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileAccess access) {
  std::string temporary;
  int fd = makeTemporary(path, temporary);
  if (fd < 0) return false;
  bool opened = access == FileAccess::owner || openToUmask(fd, path);
  if (!opened || !writeAll(fd, bytes)) {
    if (opened) report(path, "write");
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  return syncAndRename(fd, temporary, path);
}

bool writeFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(const std::filesystem::path& temporary)>& fill) {
  std::string temporary;
  int fd = makeTemporary(path, temporary);
  if (fd < 0) return false;
  ::close(fd);
  if (!fill(temporary)) {
    diag("file: could not write " + path.string());
    ::unlink(temporary.c_str());
    return false;
  }
  // Reopen what fill wrote so it reaches the disk before it takes the target's name.
  fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    report(path, "reopen temporary for");
    ::unlink(temporary.c_str());
    return false;
  }
  return syncAndRename(fd, temporary, path);
}

}  // namespace tvn
