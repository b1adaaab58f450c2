// The draft lists the sidebar, the drafts list and the library operations read. None is
// cached: each read filters `docs` once, so the lists can never fall out of step with it.
// Folders are few, so looking them up costs little next to the filtering.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/app_model.h"
#include "model/row_lookup.h"
#include "store/list_read.h"

namespace tvn {
namespace {

bool isLive(const DocRow& d) {
  return !d.deletedAt;
}
bool isListed(const DocRow& d) {
  return isLive(d) && !d.archived;
}

// The rows that `keep` accepts, in order. Counted first, so the copy is made in one
// allocation: the lists are read on every redraw.
template <typename Keep>
std::vector<DocRow> filtered(const std::vector<DocRow>& docs, Keep keep) {
  std::vector<DocRow> out;
  out.reserve(static_cast<size_t>(std::count_if(docs.begin(), docs.end(), keep)));
  for (const auto& d : docs)
    if (keep(d)) out.push_back(d);
  return out;
}

// The rows that `keep` accepts, in the order of `before`, as pointers.
template <typename Keep, typename Before>
std::vector<const DocRow*> sortedRefs(const std::vector<DocRow>& docs, Keep keep, Before before) {
  std::vector<const DocRow*> picked;
  for (const auto& d : docs)
    if (keep(d)) picked.push_back(&d);
  auto less = [&](const DocRow* a, const DocRow* b) { return before(*a, *b); };
  if (!std::is_sorted(picked.begin(), picked.end(), less))
    std::stable_sort(picked.begin(), picked.end(), less);
  return picked;
}

std::vector<DocRow> copies(const std::vector<const DocRow*>& refs) {
  std::vector<DocRow> out;
  out.reserve(refs.size());
  for (const DocRow* d : refs) out.push_back(*d);
  return out;
}

// A folder's order: by hand (folder key, then uid, rising), else newest change first (then
// uid, falling).
bool manualBefore(const DocRow& a, const DocRow& b) {
  if (a.folderKey != b.folderKey) return a.folderKey < b.folderKey;
  return a.uid < b.uid;
}
bool newestBefore(const DocRow& a, const DocRow& b) {
  if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
  return a.uid > b.uid;
}

// The pins' order: pin key, then newest change first.
bool pinnedBefore(const DocRow& a, const DocRow& b) {
  if (a.pinKey != b.pinKey) return a.pinKey > b.pinKey;
  return newestBefore(a, b);
}

// Puts each folder's drafts, gathered in the order of `docs`, in the folder's order.
void orderFolderDocs(const std::vector<FolderRow>& folders,
                     std::vector<std::vector<const DocRow*>>& docs) {
  for (size_t i = 0; i < folders.size() && i < docs.size(); ++i) {
    auto before = folders[i].manual ? manualBefore : newestBefore;
    auto less = [&](const DocRow* a, const DocRow* b) { return before(*a, *b); };
    if (!std::is_sorted(docs[i].begin(), docs[i].end(), less))
      std::stable_sort(docs[i].begin(), docs[i].end(), less);
  }
}

std::unordered_map<std::string_view, size_t> folderIndex(const std::vector<FolderRow>& folders) {
  std::unordered_map<std::string_view, size_t> index;
  index.reserve(folders.size());
  for (size_t i = 0; i < folders.size(); ++i) index.emplace(folders[i].uid, i);
  return index;
}

}  // namespace

std::vector<DocRow> Library::liveDocs() const {
  return filtered(docs(), isLive);
}

std::vector<DocRow> Library::listedDocs() const {
  return filtered(docs(), isListed);
}

std::vector<DocRow> Library::archivedDocs() const {
  return filtered(docs(), [](const DocRow& d) { return isLive(d) && d.archived; });
}

std::vector<DocRow> Library::pinned() const {
  return copies(pinnedRows());
}

std::vector<const DocRow*> Library::pinnedRows() const {
  return sortedRefs(
      docs(), [](const DocRow& d) { return isListed(d) && d.pinned; }, pinnedBefore);
}

std::vector<DocRow> Library::recent() const {
  return copies(recentRows());
}

std::vector<const DocRow*> Library::recentRows() const {
  std::unordered_set<std::string_view> existing;
  for (const auto& f : folders()) existing.insert(f.uid);
  std::vector<const DocRow*> out;
  for (const auto& d : docs())
    if (isListed(d) && !d.pinned && (!d.folder || !existing.contains(*d.folder))) out.push_back(&d);
  return out;
}

std::vector<DocRow> Library::folderDocs(const std::string& folder) const {
  return copies(folderDocRows(folder));
}

std::vector<const DocRow*> Library::folderDocRows(const std::string& folder) const {
  return sortedRefs(
      docs(), [&](const DocRow& d) { return isListed(d) && d.folder == folder; },
      isManual(folder) ? manualBefore : newestBefore);
}

std::map<std::string, std::vector<DocRow>> Library::folderDocsAll() const {
  std::map<std::string, std::vector<DocRow>> out;
  auto refs = folderDocsRows();
  for (size_t i = 0; i < refs.size(); ++i) out[folders()[i].uid] = copies(refs[i]);
  return out;
}

std::vector<std::vector<const DocRow*>> Library::folderDocsRows() const {
  std::vector<std::vector<const DocRow*>> out(folders().size());
  const auto index = folderIndex(folders());
  for (const auto& d : docs()) {
    if (!isListed(d) || !d.folder) continue;
    auto found = index.find(*d.folder);
    if (found != index.end()) out[found->second].push_back(&d);
  }
  orderFolderDocs(folders(), out);
  return out;
}

Library::SideLists Library::sideLists() const {
  SideLists out;
  out.folderDocs.resize(folders().size());
  out.recent.reserve(docs().size());
  const auto index = folderIndex(folders());
  for (const auto& d : docs()) {
    if (!isListed(d)) continue;
    ++out.listed;
    // A pinned draft is listed in its folder too, but not in recent.
    auto found = d.folder ? index.find(*d.folder) : index.end();
    if (d.pinned) out.pinned.push_back(&d);
    if (found != index.end())
      out.folderDocs[found->second].push_back(&d);
    else if (!d.pinned)
      out.recent.push_back(&d);
  }
  auto less = [](const DocRow* a, const DocRow* b) { return pinnedBefore(*a, *b); };
  if (!std::is_sorted(out.pinned.begin(), out.pinned.end(), less))
    std::stable_sort(out.pinned.begin(), out.pinned.end(), less);
  orderFolderDocs(folders(), out.folderDocs);
  return out;
}

const DocRow* Library::docRow(std::string_view uid) const {
  auto at = indexOf(docs(), uid);
  return at ? &docs()[*at] : nullptr;
}

const FolderRow* Library::folderRow(std::string_view uid) const {
  auto at = indexOf(folders(), uid);
  return at ? &folders()[*at] : nullptr;
}

bool Library::isManual(const std::string& folder) const {
  const FolderRow* row = folderRow(folder);
  return row && row->manual;
}

std::optional<std::string> Library::folderOf(const DocRow& doc) const {
  if (!doc.folder || !folderRow(*doc.folder)) return std::nullopt;
  return doc.folder;
}

Library::Library(AppModel& app) : app_(app) {}

void Library::reloadList() {
  readLists();
  app_.sync.recountPending();
  draftsChanged_.emit();
}

void Library::readLists() {
  Store& store = *app_.store;
  auto changes = readAt_ ? store.changesSince(*readAt_) : std::nullopt;
  if (changes)
    takeChanges(std::move(*changes));
  else
    takeWhole(store.list());
  readAt_ = store.version();  // after the reads: the notices they send may write
}

void Library::takeChanges(Store::Changes changes) {
  Store& store = *app_.store;
  if (!(changes.docs.empty() || patchDocs(std::move(changes.docs)))) {
    takeWhole(store.list());
    return;
  }
  if (changes.folders) folders = store.folders();
  if (changes.notes) app_.log.reload();
}

void Library::takeWhole(std::vector<DocRow> list) {
  docs = std::move(list);
  folders = app_.store->folders();
  app_.log.reload();
}

Task<void> Library::reloadListAside() {
  auto alive = app_.alive();
  Store* store = app_.store.get();
  auto changes = readAt_ ? store->changesSince(*readAt_) : std::nullopt;
  if (changes) {
    // A few drafts: read here, as reloadList reads them.
    takeChanges(std::move(*changes));
  } else {
    // The read shows the file as this store leaves it now, unless this store writes a listed
    // draft meanwhile; its other writes (the desktop search's queue among them) leave the
    // list as read, and the folders and notes are read here when the list is taken. The
    // program's other connections only read, and no other program writes to a data folder
    // held by a running copy: their commits are not waited out.
    const auto before = store->version();
    auto noDraftWritten = [store, &before] {
      auto now = store->version();
      if (!before || !now) return false;
      auto since = *before;
      since.others = now->others;
      auto written = store->changesSince(since);
      return written && written->docs.empty();
    };
    // Named locals, not temporaries of the co_await expression: GCC 12 destroys such a lambda
    // twice.
    std::function<std::optional<ListRead>()> work = [file = store->url()] {
      return ListRead::of(file);
    };
    Task<std::optional<ListRead>> reading = inBackground(std::move(work));
    auto read = co_await reading;
    if (!*alive || app_.store.get() != store) co_return;
    if (!read || !noDraftWritten()) {
      // Written meanwhile (or unreadable that way): read whole here.
      reloadList();
      co_return;
    }
    takeWhole(std::move(read->rows));
  }
  readAt_ = store->version();
  app_.sync.recountPending();
  draftsChanged_.emit();
}

bool Library::patchDocs(std::vector<DocRow> fresh) {
  std::sort(fresh.begin(), fresh.end(), Store::listedBefore);
  std::unordered_set<std::string_view> written;
  for (const auto& d : fresh) written.insert(d.uid);
  bool sorted = true;
  docs.edit([&](std::vector<DocRow>& list) {
    // Views may hold places in the list: it is replaced only when something changed, and
    // then its watchers hear of it.
    size_t found = 0;
    bool changed = false;
    for (const auto& d : list) {
      if (!written.contains(d.uid)) continue;
      ++found;
      changed = changed || std::find(fresh.begin(), fresh.end(), d) == fresh.end();
    }
    changed = changed || found != fresh.size();
    if (!changed && std::is_sorted(list.begin(), list.end(), Store::listedBefore)) return false;
    // The drafts not written, in their order, merged with the written ones read again.
    std::vector<DocRow> merged;
    merged.reserve(list.size() + fresh.size() - found);
    auto next = fresh.begin();
    for (auto& d : list) {
      if (written.contains(d.uid)) continue;
      while (next != fresh.end() && Store::listedBefore(*next, d)) merged.push_back(*next++);
      merged.push_back(std::move(d));
    }
    merged.insert(merged.end(), next, fresh.end());
    // Drafts changed in place out of the store's order leave the list unsorted; then the
    // store is read whole instead.
    sorted = std::is_sorted(merged.begin(), merged.end(), Store::listedBefore);
    list = std::move(merged);
    return true;
  });
  return sorted;
}

void Library::toggleGroup(const std::string& key) {
  auto groups = closedGroups();
  if (!groups.erase(key)) groups.insert(key);
  closedGroups = std::move(groups);
}

}  // namespace tvn
