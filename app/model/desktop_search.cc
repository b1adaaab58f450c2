// The indexer's queue drain, rebuild and pauses. The queue is read and emptied through the
// store's queue operations on the indexer's own connection; the index's writes are awaited,
// and run on the index's worker thread.
#include "model/desktop_search.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include <glibmm/main.h>

#include "base/app_info.h"
#include "base/diag.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kBatch = 40;
constexpr auto kPause = 2s;
constexpr auto kFirstLook = 3s;
constexpr const char* kKey = "spotlight";

Task<void> sleepTask(std::chrono::milliseconds delay) {
  co_await sleepFor(delay);
}


}  // namespace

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
  try {
    source_ = std::make_shared<Store>(store.url());
  } catch (const std::exception& e) {
    diag(std::string("spotlight: ") + e.what());
    source_.reset();
  }
  domain_ = account.value_or("local");
  if (source_) lookAtIndex(shared_from_this(), source_).detach();
}

Task<void> DesktopSearch::lookAtIndex(std::shared_ptr<DesktopSearch> self,
                                      std::shared_ptr<Store> source) {
  co_await self->wait_(kFirstLook);
  if (self->source_ != source) co_return;
  auto state = co_await self->index_->clientState(self->domain_);
  if (state == self->expected()) {
    self->changed();
  } else {
    co_await self->rebuild();
  }
}

void DesktopSearch::changed() {
  if (!allowed_ || !enabled() || !source_) return;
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
  if (!allowed_ || !enabled() || !source_) co_return;
  auto self = shared_from_this();
  auto source = source_;
  if (working_) {
    again_ = true;
    co_return;
  }
  working_ = true;
  do {
    again_ = false;
    auto rows = source->spotQueue(kBatch);
    while (!rows.empty() && source_ == source) {
      std::vector<SearchItem> items;
      std::vector<std::string> gone;
      for (const auto& row : rows) {
        if (auto doc = source->spotItem(row.uid)) {
          items.push_back(item(*doc));
        } else {
          gone.push_back(row.uid);
        }
      }
      index_->beginBatch();
      SearchIndex::Failure failure;
      if (!items.empty()) failure = co_await index_->index(std::move(items));
      if (!failure && !gone.empty()) failure = co_await index_->remove(std::move(gone));
      if (!failure) failure = co_await index_->endBatch(domain_, expected());
      if (failed(failure)) {
        working_ = false;
        co_return;
      }
      source->spotTake(rows);
      co_await NextTurn{};
      rows.clear();
      if (source_ == source) rows = source->spotQueue(kBatch);
    }
  } while (again_);
  working_ = false;
}

Task<void> DesktopSearch::rebuild() {
  if (!allowed_ || !source_) co_return;
  auto self = shared_from_this();
  auto source = source_;
  auto cleared = co_await index_->removeAll();
  if (failed(cleared)) co_return;
  if (enabled()) source->spotRequeueAll();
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
