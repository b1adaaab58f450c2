// The data folder belongs to one running copy of the program at a time. A second launch on
// the same session bus hands over to the first; one on another bus (another login, a remote
// display, a separate bus session) cannot, and would save its own text of the same drafts
// beside the first. So the first copy holds a lock on the folder for its whole life, and a
// second one finds it held and leaves the folder alone.
#pragma once

#include <filesystem>
#include <string>

namespace tvn {

class DataFolderLock {
 public:
  enum class State {
    held,         // this process holds the folder
    inUse,        // another process holds it
    unreachable,  // the lock file cannot be opened or locked (the reason says why)
    unguarded     // the file system has no locks; the folder is used without one
  };

  // Takes the lock on `folder`. The lock is an advisory lock on the file "tavrin.lock" inside
  // it; the file's content is never written, and the lock ends with the process (or this
  // object), even when the process is killed.
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }
  // Why the lock could not be had, for the log and the window that says so; empty when held.
  const std::string& reason() const { return reason_; }
  // Whether the folder may be used: held, or on a file system that cannot lock at all. Any
  // other failure could let two copies write the same drafts, so it keeps the folder closed.
  bool usable() const { return state_ == State::held || state_ == State::unguarded; }

  // What a lock attempt that failed with `error` (an errno value) says of the folder.
  static State afterLockError(int error);

 private:
  int fd_ = -1;
  State state_ = State::unreachable;
  std::string reason_;
};

}  // namespace tvn
