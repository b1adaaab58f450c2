// The indexer's queue drain, rebuild and pauses. Each batch of the queue is read on the
// indexer's worker thread, on a read-only connection of its own; the batch is taken out of
// the queue, and every draft re-queued at a rebuild, through the store itself on the main
// loop, a bounded slice at a time. The index's writes are awaited, and run on the index's
// worker thread.
#include "model/desktop_search.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include <glibmm/main.h>

#include "base/app_info.h"
#include "base/diag.h"
#include "base/reopened.h"
#include "base/worker.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kBatch = 40;
// Drafts re-queued in one turn of the main loop at a rebuild: well under a millisecond.
constexpr std::int64_t kRequeueSlice = 500;
constexpr auto kPause = 2s;
constexpr auto kFirstLook = 3s;
// How often a queue write waiting for a held page of the service's changes looks again.
constexpr auto kPageHeldPause = 250ms;
constexpr const char* kKey = "spotlight";

Task<void> sleepTask(std::chrono::milliseconds delay) {
  co_await sleepFor(delay);
}

}  // namespace

// The worker's connection, made again when the store's file is another one.
class DesktopSearch::Reader : public Reopened<SpotRead> {};

DesktopSearch& DesktopSearch::shared() {
  static auto* indexer = new std::shared_ptr<DesktopSearch>(std::make_shared<DesktopSearch>(
      makeFileSearchIndex(Defaults::dataDir() / "search-index.sqlite"), sleepTask, allowed()));
  return **indexer;  // lives for the process
}

bool DesktopSearch::allowedFor(std::string_view appId, const char* spotlightVariable) {
  return appId == "com.tavrin.mac" ||
         (spotlightVariable && std::string_view(spotlightVariable) == "1");
}

bool DesktopSearch::allowed() {
  static const bool value = allowedFor(AppInfo::shared().id, std::getenv("TVN_SPOTLIGHT"));
  return value;
}

DesktopSearch::DesktopSearch(std::shared_ptr<SearchIndex> index, Wait wait, bool allowed)
    : index_(std::move(index)), wait_(std::move(wait)), allowed_(allowed) {}

DesktopSearch::~DesktopSearch() = default;

bool DesktopSearch::enabled() const {
  return Defaults::getBool(kKey).value_or(true);
}

void DesktopSearch::setEnabled(bool on) {
  if (on == enabled()) return;
  Defaults::setBool(kKey, on);
  rebuild().detach();
}

void DesktopSearch::use(Store& store, std::optional<std::string> account) {
  if (!allowed_) return;
  if (!reader_)
    reader_ = std::make_unique<Worker<Reader>>([] { return std::make_unique<Reader>(); },
                                               "tvn-spotlight");
  source_ = Source{&store, store.lifetime(), store.url(), source_.use + 1};
  domain_ = account.value_or("local");
  lookAtIndex(shared_from_this(), source_.use).detach();
}

bool DesktopSearch::current(const Source& source) const {
  return source.use == source_.use && source_.live();
}

Task<void> DesktopSearch::lookAtIndex(std::shared_ptr<DesktopSearch> self, std::uint64_t use) {
  co_await self->wait_(kFirstLook);
  if (self->source_.use != use || !self->source_.live()) co_return;
  auto state = co_await self->index_->clientState(self->domain_);
  if (state == self->expected()) {
    self->changed();
  } else {
    co_await self->rebuild();
  }
}

void DesktopSearch::changed() {
  if (!allowed_ || !enabled() || !source_.live()) return;
  debounce(weak_from_this(), ++timer_, wait_).detach();
}

Task<void> DesktopSearch::debounce(std::weak_ptr<DesktopSearch> weak, std::uint64_t ticket,
                                   Wait wait) {
  co_await wait(kPause);
  auto self = weak.lock();
  if (!self || self->timer_ != ticket) co_return;
  co_await self->drain();
}

Task<void> DesktopSearch::drain() {
  if (!allowed_ || !enabled() || !source_.live()) co_return;
  auto self = shared_from_this();
  if (working_) {
    again_ = true;
    co_return;
  }
  working_ = true;
  bool ok = true;
  do {
    again_ = false;
    // Each pass drains the store current when it begins: a drain asked for by the rebuild of
    // a store that replaced the one in hand goes on with the new one.
    auto pass = drainPass();
    ok = co_await pass;
  } while (ok && again_);
  working_ = false;
}

Task<bool> DesktopSearch::drainPass() {
  const Source source = source_;
  while (current(source) && enabled()) {
    auto reading = readBatch(source.file);
    ++reading_;
    auto batch = co_await reading;
    --reading_;
    if (!batch) {
      diag("spotlight: the queue could not be read");
      co_return false;
    }
    if (batch->empty() || !current(source)) break;
    std::vector<Store::SpotQueued> rows;
    std::vector<SearchItem> items;
    std::vector<std::string> gone;
    for (auto& queued : *batch) {
      if (queued.doc) {
        items.push_back(item(*queued.doc));
      } else {
        gone.push_back(queued.row.uid);
      }
      rows.push_back(std::move(queued.row));
    }
    index_->beginBatch();
    SearchIndex::Failure failure;
    if (!items.empty()) failure = co_await index_->index(std::move(items));
    if (!failure && !gone.empty()) failure = co_await index_->remove(std::move(gone));
    if (!failure) failure = co_await index_->endBatch(domain_, expected());
    if (failed(failure)) co_return false;
    // The batch in flight leaves its own store's queue, replaced or not, while that store
    // exists; nothing more is read from a store replaced meanwhile.
    auto taking = take(source, std::move(rows));
    if (!co_await taking) break;
    co_await NextTurn{};
  }
  co_return true;
}

Task<DesktopSearch::Batch> DesktopSearch::readBatch(std::filesystem::path file) {
  return reader_->ask<Batch>(
      [file = std::move(file)](Reader& reader) { return reader.on(file).batch(kBatch); });
}

Task<bool> DesktopSearch::take(Source source, std::vector<Store::SpotQueued> rows) {
  for (;;) {
    Store* store = source.live();
    if (!store) co_return false;
    if (!store->pageHeld()) co_return store->spotTake(rows);
    co_await wait_(kPageHeldPause);
  }
}

Task<bool> DesktopSearch::requeueAll(Source source) {
  std::int64_t after = 0;
  while (current(source)) {
    Store* store = source.live();
    if (store->pageHeld()) {
      co_await wait_(kPageHeldPause);
      continue;
    }
    auto next = store->spotRequeueSome(after, kRequeueSlice);
    if (!next) co_return false;
    if (*next == after) co_return true;
    after = *next;
    co_await NextTurn{};
  }
  co_return false;
}

Task<void> DesktopSearch::rebuild() {
  if (!allowed_ || !source_.live()) co_return;
  auto self = shared_from_this();
  const Source source = source_;
  auto cleared = co_await index_->removeAll();
  if (failed(cleared)) co_return;
  if (enabled()) {
    auto requeueing = requeueAll(source);
    if (!co_await requeueing) co_return;
  }
  if (!current(source)) co_return;
  // An empty batch records the new state, "on" or "off".
  index_->beginBatch();
  auto recorded = co_await index_->endBatch(domain_, expected());
  if (failed(recorded)) co_return;
  if (enabled()) co_await drain();
}

bool DesktopSearch::failed(const SearchIndex::Failure& failure) {
  if (failure) diag("spotlight: " + *failure);
  return failure.has_value();
}

std::string DesktopSearch::expected() const {
  return "v2|" + domain_ + "|" + (enabled() ? "on" : "off");
}

SearchItem DesktopSearch::item(const Store::SpotDoc& doc) const {
  return SearchItem{doc.row.uid,      domain_,         doc.row.displayTitle(t("editor.new")),
                    doc.plain,        doc.row.excerpt, doc.row.createdAt,
                    doc.row.updatedAt};
}

}  // namespace tvn
