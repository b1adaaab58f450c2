// Files of drafts dragged out of the window. Each file goes into a new folder of its own
// under a private folder of ours (mode 0700) in $XDG_RUNTIME_DIR, or the cache folder when
// there is no runtime folder; never in the shared temporary folder, where another user
// could read it or put something in its place. Files are removed once their drag is over,
// and all that remain when the application quits. Only what was written here is removed:
// a file that is not the one written, or a folder that holds anything else, is left alone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <sigc++/connection.h>

namespace tvn {

class DragOut {
 public:
  // A drop target may copy the file only after the drag has ended, so a released file
  // stays this long before it goes.
  static constexpr std::chrono::seconds kGrace{60};

  DragOut() = default;
  ~DragOut();  // removes what is left
  DragOut(const DragOut&) = delete;
  DragOut& operator=(const DragOut&) = delete;

  // The private folder: "tavrin-drag" in $XDG_RUNTIME_DIR, else "tavrin/drag" in
  // $XDG_CACHE_HOME (else ~/.cache). Only absolute variables count.
  static std::filesystem::path root();

  // Writes text as "<base>.md" in a new folder "drag-<UUID>" under root(), made (with the
  // root) readable by the user alone. Nothing when the root is not a folder of this user's
  // with mode 0700 (a symbolic link included), or any step fails.
  std::optional<std::filesystem::path> write(std::string_view base, std::string_view text);

  // The drag of file is over: it and its folder go after the grace period.
  void release(const std::filesystem::path& file,
               std::chrono::milliseconds grace = std::chrono::milliseconds(kGrace));

  // Removes every file written and not yet removed, at once (the application quits).
  void removeAll();

 private:
  struct Written {
    std::filesystem::path file;
    dev_t device = 0;
    ino_t inode = 0;
    sigc::connection timer;
  };

  void remove(const std::filesystem::path& file);
  static void removeWritten(const Written& written);

  std::vector<Written> written_;
};

}  // namespace tvn
