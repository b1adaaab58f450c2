#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/diag.h"

namespace tvn {

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const auto file = folder / "tavrin.lock";
  // Opening an existing file changes nothing in it; close-on-exec keeps the lock out of the
  // processes this one starts (a replacement of itself must be able to take it again).
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    diag("data folder: cannot open " + file.string() + ": " + std::strerror(errno));
    return;
  }
  int taken;
  do {
    taken = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken == 0) {
    state_ = State::held;
    return;
  }
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  if (error == EWOULDBLOCK) {
    state_ = State::inUse;
    diag("data folder: " + folder.string() + " is in use by another copy of Tavrin");
    return;
  }
  // A file system without locks: better to run unguarded than not at all.
  diag("data folder: cannot lock " + file.string() + ": " + std::strerror(error));
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tvn
