// The picture of the editor saved at quit and shown at the next launch until the editor
// page has loaded: the PNG file "launch-snapshot.png" in the data folder and, in the user
// defaults, the draft it shows ("snapshotUid") and its size in points ("snapshotW",
// "snapshotH"). Taking the picture and showing it belong to the window; this is the file side.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tvn {

class LaunchSnapshot {
 public:
  LaunchSnapshot() = delete;

  struct Picture {
    std::string png;  // the file's bytes
    double width = 0;
    double height = 0;
    bool operator==(const Picture&) const = default;
  };

  struct Size {
    double width = 0;
    double height = 0;
  };
  // The saved picture when it was taken of the draft uid; nothing when another draft's
  // picture is saved, none is, the file is unreadable or holds no PNG image. The size is
  // the saved one, or the image's own pixel size when no positive width was saved; never
  // negative, and never larger than `screen` when it is given (the defaults file is the
  // user's to edit, and the window would grow to whatever it says).
  static std::optional<Picture> load(std::string_view uid,
                                     std::optional<Size> screen = std::nullopt);

  // Writes the PNG bytes atomically, and only once they are safely on disk records uid and
  // size, so the defaults never describe a file that was not written. Returns whether the
  // picture was saved; failures are otherwise silent.
  static bool save(std::string_view png, std::string_view uid, double width, double height);

  // The same for a picture that a library writes to a file name itself: write is handed a
  // temporary path and returns whether it wrote a complete file there.
  static bool save(const std::function<bool(const std::filesystem::path&)>& write,
                   std::string_view uid, double width, double height);

  // "launch-snapshot.png" in the data folder.
  static std::filesystem::path file();
};

}  // namespace tvn
