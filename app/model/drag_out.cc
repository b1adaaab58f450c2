#include "model/drag_out.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <glibmm/main.h>

#include "base/diag.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::optional<fs::path> absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

void fail(const std::string& what) {
  diag("drag-out: " + what + ": " + std::strerror(errno));
}

// Opens dir, making it first when it is missing, and makes sure it is a real folder of
// this user's that no one else may enter. Whatever a looser umask or an earlier version left,
// a folder of ours is tightened to 0700; anything else (a link, another user's folder) is
// refused.
int openPrivateFolder(int parent, const char* name) {
  if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  bool usable = fstat(fd, &info) == 0;
  if (usable && info.st_uid != geteuid()) {
    errno = EPERM;
    usable = false;
  }
  if (usable && (info.st_mode & 07777) != 0700) usable = fchmod(fd, 0700) == 0;
  if (!usable) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

DragOut::~DragOut() {
  removeAll();
}

fs::path DragOut::root() {
  if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) return *runtime / "tavrin-drag";
  auto cache = absoluteVariable("XDG_CACHE_HOME");
  if (!cache) cache = fs::path(g_get_home_dir()) / ".cache";
  return *cache / "tavrin" / "drag";
}

std::optional<fs::path> DragOut::write(std::string_view base, std::string_view text) {
  std::string name = std::string(base) + ".md";
  if (base.empty() || base.find('/') != std::string_view::npos ||
      base.find('\0') != std::string_view::npos) {
    diag("drag-out: refused the file name " + name);
    return std::nullopt;
  }
  const fs::path top = root();
  std::error_code ignored;
  fs::create_directories(top.parent_path(), ignored);  // ordinary folders such as ~/.cache

  Fd rootFd(openPrivateFolder(AT_FDCWD, top.c_str()));
  if (!rootFd.ok()) {
    fail("cannot use " + top.string());
    return std::nullopt;
  }
  gchar* uuid = g_uuid_string_random();
  const std::string folderName = std::string("drag-") + uuid;
  g_free(uuid);
  if (mkdirat(rootFd.get(), folderName.c_str(), 0700) != 0) {
    fail("cannot make " + folderName);
    return std::nullopt;
  }
  Fd folderFd(openPrivateFolder(rootFd.get(), folderName.c_str()));
  const fs::path file = top / folderName / name;
  GError* error = nullptr;
  // The folder is new, so nothing of the user's can be in it to be overwritten. The file
  // gets ordinary permissions: the drop target's copy keeps them.
  bool written = folderFd.ok() && g_file_set_contents_full(
                                      file.c_str(), text.data(), static_cast<gssize>(text.size()),
                                      G_FILE_SET_CONTENTS_CONSISTENT, 0666, &error);
  struct stat info {};
  if (!written || lstat(file.c_str(), &info) != 0) {
    diag("drag-out: cannot write " + file.string() + ": " +
         (error ? error->message : std::strerror(errno)));
    if (error) g_error_free(error);
    unlink(file.c_str());
    unlinkat(rootFd.get(), folderName.c_str(), AT_REMOVEDIR);
    return std::nullopt;
  }
  written_.push_back({file, info.st_dev, info.st_ino, {}});
  return file;
}

void DragOut::release(const fs::path& file, std::chrono::milliseconds grace) {
  auto it = std::find_if(written_.begin(), written_.end(),
                         [&](const Written& w) { return w.file == file; });
  if (it == written_.end()) return;
  if (grace.count() <= 0) return remove(file);
  it->timer.disconnect();
  it->timer = Glib::signal_timeout().connect(
      [this, file] {
        remove(file);
        return false;
      },
      static_cast<unsigned>(grace.count()));
}

void DragOut::removeAll() {
  for (auto& written : written_) {
    written.timer.disconnect();
    removeWritten(written);
  }
  written_.clear();
}

void DragOut::remove(const fs::path& file) {
  auto it = std::find_if(written_.begin(), written_.end(),
                         [&](const Written& w) { return w.file == file; });
  if (it == written_.end()) return;
  it->timer.disconnect();
  removeWritten(*it);
  written_.erase(it);
}

void DragOut::removeWritten(const Written& written) {
  // Only the very file written goes: if the drop target put a file of its own in its place,
  // that file is the user's now.
  struct stat info {};
  if (lstat(written.file.c_str(), &info) == 0 && info.st_dev == written.device &&
      info.st_ino == written.inode) {
    unlink(written.file.c_str());
  }
  // rmdir removes only an empty folder, so nothing else in it is ever lost.
  rmdir(written.file.parent_path().c_str());
}

}  // namespace tvn
