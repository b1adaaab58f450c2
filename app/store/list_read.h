// The drafts list read on a read-only connection of its own, kept so that whoever takes the
// list can tell whether the file has changed since. Made on any thread, then used on one
// thread at a time; it never writes and never logs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/rows.h"

namespace tvn {

class ListRead {
 public:
  // The drafts as Store::list gives them; nothing when the file cannot be read that way (no
  // file, not a database, a schema without the list's columns).
  static std::optional<ListRead> of(const std::filesystem::path& file);

  // Whether no other connection has committed to the file since the list was read.
  bool current();

  // The drafts whose document is out of step with the service, as Store::needingSync gives
  // them, read on a read-only connection of their own; nothing when the file cannot be read.
  static std::optional<std::vector<std::string>> needingSync(const std::filesystem::path& file);

  std::vector<DocRow> rows;

 private:
  ListRead(std::unique_ptr<Connection> db, std::int64_t version)
      : db_(std::move(db)), version_(version) {}

  std::unique_ptr<Connection> db_;
  std::int64_t version_;
};

}  // namespace tvn
