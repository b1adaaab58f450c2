// A reader of a file (a read-only connection of a worker thread) made again whenever the
// file it is asked about is another one: a new path at sign-in and sign-out, or a new file
// at the same path. `Read` is made from the path and tells it back through file().
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <utility>

namespace tvn {

template <class Read>
class Reopened {
 public:
  Read& on(const std::filesystem::path& file) {
    const auto id = identity(file);
    if (!read_ || read_->file() != file || id != id_) {
      read_.emplace(file);
      id_ = id;
    }
    return *read_;
  }

 private:
  using Identity = std::optional<std::pair<dev_t, ino_t>>;
  static Identity identity(const std::filesystem::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
  }

  std::optional<Read> read_;
  Identity id_;
};

}  // namespace tvn
