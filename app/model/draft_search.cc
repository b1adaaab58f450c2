#include "model/draft_search.h"

#include "base/reopened.h"
#include "base/worker.h"
#include "store/search_read.h"
#include "store/store.h"

namespace tvn {

// The worker's connection, made again when the store's file is another one.
class DraftSearch::Reader : public Reopened<SearchRead> {};

DraftSearch& DraftSearch::shared() {
  static DraftSearch* search = new DraftSearch();  // lives until exit, as its thread does
  return *search;
}

DraftSearch::DraftSearch()
    : worker_(std::make_unique<Worker<Reader>>([] { return std::make_unique<Reader>(); },
                                               "tvn-find")) {}

DraftSearch::~DraftSearch() = default;

Task<std::vector<SearchHit>> DraftSearch::search(const Store& store, std::string terms,
                                                 std::int64_t limit) {
  return worker_->ask<std::vector<SearchHit>>(
      [file = store.url(), terms = std::move(terms), limit](Reader& reader) {
        return reader.on(file).search(terms, limit);
      });
}

Task<std::vector<std::string>> DraftSearch::searchUids(const Store& store, std::string terms,
                                                       bool trash, std::int64_t limit) {
  return worker_->ask<std::vector<std::string>>(
      [file = store.url(), terms = std::move(terms), trash, limit](Reader& reader) {
        auto& read = reader.on(file);
        return trash ? read.searchTrash(terms, limit) : read.searchUids(terms, limit);
      });
}

}  // namespace tvn
