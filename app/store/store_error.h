// The one error the store throws: the database file could not be opened, or opened but not
// read and written.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tvn {

class StoreError : public std::runtime_error {
 public:
  enum class Kind { open };

  // Why the file cannot be used (SQLite's message, or the system's), and the file.
  static StoreError open(const std::string& message, std::filesystem::path file = {}) {
    return StoreError(Kind::open, message, std::move(file));
  }

  Kind kind() const { return kind_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  StoreError(Kind kind, const std::string& message, std::filesystem::path file)
      : std::runtime_error(message), kind_(kind), file_(std::move(file)) {}
  Kind kind_;
  std::filesystem::path file_;
};

}  // namespace tvn
