// The one error the store throws: the database file could not be opened.
#pragma once

#include <stdexcept>
#include <string>

namespace tvn {

class StoreError : public std::runtime_error {
 public:
  enum class Kind { open };

  // SQLite's message for the connection that failed to open.
  static StoreError open(const std::string& message) { return StoreError(Kind::open, message); }

  Kind kind() const { return kind_; }

 private:
  StoreError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace tvn
