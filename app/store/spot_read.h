// The desktop-search queue read on a read-only connection of its own to a store's file, so
// that the indexer's reads of each batch (the queued rows, each draft's row and plain text)
// run on another thread while the store goes on with its own work. Its answers are the
// store's own (Store::spotQueue, Store::spotItem), as of the last commit to the file. Made on
// any thread, then used on one thread at a time; it never writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "store/connection.h"
#include "store/store.h"

namespace tvn {

class SpotRead {
 public:
  // A queued row with its draft as Store::spotItem gives it: none when the draft is gone,
  // trashed or blank, and so leaves the index.
  struct Queued {
    Store::SpotQueued row;
    std::optional<Store::SpotDoc> doc;
    bool operator==(const Queued&) const = default;
  };

  // Opens `file` for reading. A file that cannot be opened gives a reader whose batches fail.
  explicit SpotRead(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  // The oldest `limit` queued rows, oldest first, with their drafts, read together in one
  // read of the file; none when it could not be read (logged as the store's statements are).
  std::optional<std::vector<Queued>> batch(std::int64_t limit);

 private:
  std::filesystem::path file_;
  std::unique_ptr<Connection> db_;
};

}  // namespace tvn
