#include "model/draft_search.h"

#include <chrono>

#include "base/reopened.h"
#include "base/worker.h"
#include "store/search_read.h"
#include "store/store.h"

namespace tvn {
namespace {

// How often indexing that waits for a held page of the service's changes looks again.
constexpr std::chrono::milliseconds kPageHeldPause{100};
// How long the drafts are left unwritten before their index is brought up to date.
constexpr std::chrono::milliseconds kSettle{2000};

}  // namespace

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

Task<std::vector<SearchHit>> DraftSearch::search(Store& store, std::string terms,
                                                 std::int64_t limit) {
  auto file = store.url();
  auto indexed = upToDate(store);
  co_await indexed;
  auto found = worker_->ask<std::vector<SearchHit>>(
      [file = std::move(file), terms = std::move(terms), limit](Reader& reader) {
        return reader.on(file).search(terms, limit);
      });
  co_return co_await found;
}

Task<std::vector<std::string>> DraftSearch::searchUids(Store& store, std::string terms, bool trash,
                                                       std::int64_t limit) {
  auto file = store.url();
  auto indexed = upToDate(store);
  co_await indexed;
  auto found = worker_->ask<std::vector<std::string>>(
      [file = std::move(file), terms = std::move(terms), trash, limit](Reader& reader) {
        auto& read = reader.on(file);
        return trash ? read.searchTrash(terms, limit) : read.searchUids(terms, limit);
      });
  co_return co_await found;
}

Task<void> DraftSearch::upToDate(Store& store) {
  Store* const at = &store;
  const auto life = store.lifetime();
  // The loop running may be another store's, or have stopped for a failure: look again once
  // it ends.
  while (indexing_) {
    auto ended = awaitCallback<bool>(
        [this](std::function<void(bool)> done) { waiting_.push_back(std::move(done)); });
    co_await ended;
  }
  if (life.expired() || !at->indexDue()) co_return;
  auto indexing = index(at, life);
  co_await indexing;
}

void DraftSearch::changed(Store& store) {
  settle(this, &store, store.lifetime(), ++changes_).detach();
}

Task<void> DraftSearch::settle(DraftSearch* self, Store* store, std::weak_ptr<const void> life,
                               std::uint64_t ticket) {
  co_await sleepFor(kSettle);
  if (self->changes_ != ticket || self->indexing_ || life.expired()) co_return;
  auto indexing = self->index(store, std::move(life));
  co_await indexing;
}

Task<void> DraftSearch::index(Store* store, std::weak_ptr<const void> life) {
  indexing_ = true;
  while (!life.expired()) {
    if (store->pageHeld()) {
      co_await sleepFor(kPageHeldPause);
      continue;
    }
    auto more = store->indexSome(Store::kIndexSlice);
    if (!more || !*more) break;
    co_await NextTurn{};
  }
  indexing_ = false;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done(true);
}

}  // namespace tvn
