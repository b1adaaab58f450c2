// The data folder belongs to one running copy of the program at a time. A second launch on
// the same session bus hands over to the first; one on another bus (another login, a remote
// display, a separate bus session) cannot, and would save its own text of the same drafts
// beside the first. So the first copy holds a lock on the folder for its whole life, and a
// second one finds it held and leaves the folder alone.
#pragma once

#include <filesystem>

namespace tvn {

class DataFolderLock {
 public:
  enum class State {
    held,        // this process holds the folder
    inUse,       // another process holds it
    unavailable  // no lock can be had here (the reason is logged); the folder is used anyway
  };

  // Takes the lock on `folder`, which must exist. The lock is an advisory lock on the file
  // "tavrin.lock" inside it; the file's content is never written, and the lock ends with the
  // process (or this object), even when the process is killed.
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::unavailable;
};

}  // namespace tvn
