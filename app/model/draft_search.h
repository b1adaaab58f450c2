// The store's search of drafts for the drafts page and the palette, run on a read-only
// connection of its own on a worker thread: a search of a large library takes longer than a
// frame, and the field it answers is typed into on the main loop. Its answers are the
// store's own (store/search_read.h), as of the store's last commit.
// One for the process (shared()); asked and answered on the main loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/task.h"
#include "store/rows.h"

namespace tvn {

template <class Owned>
class Worker;
class Store;

class DraftSearch {
 public:
  static DraftSearch& shared();

  DraftSearch();
  ~DraftSearch();
  DraftSearch(const DraftSearch&) = delete;
  DraftSearch& operator=(const DraftSearch&) = delete;

  // Store::search of `store`'s file.
  Task<std::vector<SearchHit>> search(const Store& store, std::string terms, std::int64_t limit);
  // Store::searchUids, or with `trash` Store::searchTrash, of `store`'s file.
  Task<std::vector<std::string>> searchUids(const Store& store, std::string terms, bool trash,
                                            std::int64_t limit);

 private:
  class Reader;
  std::unique_ptr<Worker<Reader>> worker_;
};

}  // namespace tvn
