// DesktopSearch: keeps the desktop's search index of drafts in step with the current store,
// so a draft can be found from the desktop shell's search and opened from the result. It
// never reads the drafts list: the database's triggers queue the uid of every draft that
// appears, changes its title, text or trash state, or goes, and the indexer empties that
// queue in batches of 40 after local changes and when it is pointed at a database.
// One indexer for the process (shared()); main thread only. It stays with the model because
// it follows the model's store, the user's switch and the interface language (the title of
// an untitled draft). The queue is the store's (store/store.h): each batch is read on a
// worker thread of the indexer's own (store/spot_read.h), and taken away through the store
// itself, so that the store still tells its own writes from other connections' and knows
// the queue's writes touch no listed draft. The index is a file of its own worked on off the
// main thread (platform/search_index.h), and what the shell is shown comes from the index
// through platform/search_provider.h, not from here.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "platform/search_index.h"
#include "store/spot_read.h"
#include "store/store.h"

namespace tvn {

template <class Owned>
class Worker;

class DesktopSearch : public std::enable_shared_from_this<DesktopSearch> {
 public:
  // How the indexer waits for its pauses; tests pass a virtual clock.
  using Wait = std::function<Task<void>(std::chrono::milliseconds)>;

  // The indexer of the process, over "search-index.sqlite" in the data folder, made on
  // first use.
  static DesktopSearch& shared();
  // Whether this build indexes at all: the release id "com.tavrin.mac", or TVN_SPOTLIGHT set
  // to exactly "1". Worked out once per process.
  static bool allowed();
  static bool allowedFor(std::string_view appId, const char* spotlightVariable);

  // Tests make their own, always through std::make_shared (the pauses hold it weakly).
  DesktopSearch(std::shared_ptr<SearchIndex> index, Wait wait, bool allowed);
  DesktopSearch(const DesktopSearch&) = delete;
  DesktopSearch& operator=(const DesktopSearch&) = delete;
  ~DesktopSearch();

  // Points the indexer at a database: its drafts go into the domain `account`, or "local"
  // when signed out. Three seconds later it looks at the index: when the index's client
  // state shows it was last written for this domain and setting, queued changes are
  // drained as after changed(); otherwise the index is rebuilt. The indexer never touches
  // `store` once it is destroyed, nor after another use() beyond the batch in hand.
  void use(Store& store, std::optional<std::string> account);
  // The queue may hold work: drains it two seconds after the last of a run of calls.
  void changed();
  // Indexes or removes every queued draft, 40 at a time, letting the main loop turn between
  // batches. A drain asked for while one runs makes the running one go round again. While a
  // page of the service's changes is held open on the store, the drain waits for it before
  // taking a batch out of the queue.
  Task<void> drain();

  // The user's switch, the user default "spotlight" (absent reads as on). Changing it
  // rebuilds the index: empty when off, every draft when on.
  bool enabled() const;
  void setEnabled(bool on);

  const std::string& domain() const { return domain_; }
  // Whether a batch of the queue is being read on the worker thread, its answer still to come.
  bool reading() const { return reading_ > 0; }
  const std::shared_ptr<SearchIndex>& index() const { return index_; }

 private:
  class Reader;
  using Batch = std::optional<std::vector<SpotRead::Queued>>;

  // The database being indexed. The model replaces its store at sign-in and sign-out, and
  // tests make and drop theirs, while the indexer lives on: it keeps the store's lifetime
  // beside the pointer. Each use() is numbered, so that work begun for one store stops once
  // another takes its place.
  struct Source {
    Store* store = nullptr;
    std::weak_ptr<const void> life;
    std::filesystem::path file;
    std::uint64_t use = 0;
    // The store while it exists; null once it is gone.
    Store* live() const { return life.expired() ? nullptr : store; }
  };

  static Task<void> lookAtIndex(std::shared_ptr<DesktopSearch> self, std::uint64_t use);
  static Task<void> debounce(std::weak_ptr<DesktopSearch> self, std::uint64_t ticket, Wait wait);
  // Whether `source` is still the store being indexed.
  bool current(const Source& source) const;
  // One pass over the queue of the current store; false when the index failed.
  Task<bool> drainPass();
  // The next batch of `file`'s queue, read on the worker thread.
  Task<Batch> readBatch(std::filesystem::path file);
  // Takes `rows` out of `source`'s queue once no page is held there; false when the store is
  // gone or the take failed.
  Task<bool> take(Source source, std::vector<Store::SpotQueued> rows);
  // Queues every draft of `source` anew, a slice a turn; false when the store is gone or
  // replaced, or a slice failed.
  Task<bool> requeueAll(Source source);
  Task<void> rebuild();
  // Logs a failed index operation; false when there was none.
  static bool failed(const SearchIndex::Failure& failure);

  // The client state every batch records: "v2|<domain>|on" or "…|off".
  std::string expected() const;
  SearchItem item(const Store::SpotDoc& doc) const;

  std::shared_ptr<SearchIndex> index_;
  Wait wait_;
  bool allowed_;
  Source source_;
  // Made at the first use(): a build that does not index has no thread for it.
  std::unique_ptr<Worker<Reader>> reader_;
  std::string domain_ = "local";
  int reading_ = 0;
  bool working_ = false;
  bool again_ = false;
  // Each changed() takes a new ticket; a pause that ends holding an older one was cancelled.
  std::uint64_t timer_ = 0;
};

}  // namespace tvn
