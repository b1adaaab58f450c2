#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/diag.h"

namespace tvn {

DataFolderLock::State DataFolderLock::afterLockError(int error) {
  switch (error) {
    case EWOULDBLOCK:
      return State::inUse;
    // The file opened, but its file system keeps no locks (some network and FUSE mounts):
    // better to run unguarded than not at all.
    case ENOLCK:
    case ENOSYS:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
      return State::unguarded;
    default:
      return State::unreachable;
  }
}

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const auto file = folder / "tavrin.lock";
  // Opening an existing file changes nothing in it; close-on-exec keeps the lock out of the
  // processes this one starts (a replacement of itself must be able to take it again). A
  // file that cannot be opened (a folder of that name, no permission, a read-only or missing
  // folder) leaves nothing to lock with: the folder is refused, not used unguarded.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    reason_ = "cannot open " + file.string() + ": " + std::strerror(errno);
    diag("data folder: " + reason_);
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
  state_ = afterLockError(error);
  if (state_ == State::inUse) {
    reason_ = folder.string() + " is in use by another copy of Tavrin";
  } else {
    reason_ = "cannot lock " + file.string() + ": " + std::strerror(error);
  }
  diag("data folder: " + reason_ +
       (state_ == State::unguarded ? "; used without a lock" : std::string()));
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tvn
