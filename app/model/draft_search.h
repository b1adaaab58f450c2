// The store's search of drafts for the drafts page and the palette, run on a read-only
// connection of its own on a worker thread: a search of a large library takes longer than a
// frame, and the field it answers is typed into on the main loop. Its answers are the
// store's own (store/search_read.h), as of the store's last commit: before each search, the
// store's full-text index is brought up to date on the main loop, a slice a turn.
// One for the process (shared()); asked and answered on the main loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
  Task<std::vector<SearchHit>> search(Store& store, std::string terms, std::int64_t limit);
  // Store::searchUids, or with `trash` Store::searchTrash, of `store`'s file.
  Task<std::vector<std::string>> searchUids(Store& store, std::string terms, bool trash,
                                            std::int64_t limit);

  // Brings `store`'s full-text index up to date (Store::indexSome), one slice of a few
  // milliseconds a turn of the main loop, waiting while a page of the service's changes is
  // held open on it. Ends early when the store goes or a slice fails.
  Task<void> upToDate(Store& store);
  // Drafts of `store` were written: its index is brought up to date once writes have paused
  // for two seconds (a run of saves while the user types is indexed once), so that a search
  // seldom has to wait for it.
  void changed(Store& store);

 private:
  class Reader;
  // The one loop that indexes; whoever else wants the index up to date waits for it.
  Task<void> index(Store* store, std::weak_ptr<const void> life);
  // Indexes once no change came after the one numbered `ticket` for a while.
  static Task<void> settle(DraftSearch* self, Store* store, std::weak_ptr<const void> life,
                           std::uint64_t ticket);

  std::unique_ptr<Worker<Reader>> worker_;
  bool indexing_ = false;
  std::uint64_t changes_ = 0;
  std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace tvn
