// The store's searches on a read-only connection of its own to a store's file, so that they
// can run on another thread while the store goes on with its own work. Its answers are
// exactly the store's: the same statements, rows, order and snippets, as of the last commit
// to the file. Made on any thread, then used on one thread at a time; it never writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/rows.h"

namespace tvn {

class SearchRead {
 public:
  // Opens `file` for reading. A file that cannot be opened gives a reader whose searches
  // find nothing (and log why, as the store's failing statements do).
  explicit SearchRead(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  // Store::search, Store::searchUids and Store::searchTrash.
  std::vector<SearchHit> search(std::string_view terms, std::int64_t limit);
  std::vector<std::string> searchUids(std::string_view terms, std::int64_t limit);
  std::vector<std::string> searchTrash(std::string_view terms, std::int64_t limit);

 private:
  std::filesystem::path file_;
  std::unique_ptr<Connection> db_;
};

}  // namespace tvn
