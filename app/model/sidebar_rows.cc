/*
 * Flattens the pinned, folder and recent drafts into one list of light entries and builds a full
 * row only when it is asked for by index. A source of pointers, taken from the model or from a
 * plain input, goes to sidebarList, where a Flattener appends entries in display order and hashes
 * each into a key for comparing lists. Draft entries point back at the source's drafts, so rows
 * must be read before those change. SidebarLists keeps the gathered pointers and per-draft key
 * parts between calls. The remaining functions turn the route, text scale and pointer position
 * into a selection, sizes and drop places.
 */
#include "model/sidebar_rows.h"

#include <algorithm>
#include <functional>

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

// Forms the middle of a draft row's id, so that a draft listed in two groups gets two ids: uid "a"
// gives "doc:pinned:a" among the pins and "doc:folder:f:a" in folder "f".
std::string groupId(const SideGroup& group) {
  switch (group.kind) {
    case SideGroup::Kind::pinned:
      return "pinned";
    case SideGroup::Kind::recent:
      return "recent";
    case SideGroup::Kind::folder:
      return "folder:" + group.folder;
  }
  return {};
}

// The key serves twice: "log" gives the id "nav:log" and the title looked up as "app.nav.log".
SidebarRow navRow(SidebarSel::Kind kind, const char* key, const char* icon) {
  SidebarRow row;
  row.kind = SidebarRow::Kind::nav;
  row.sel.kind = kind;
  row.id = std::string("nav:") + key;
  row.title = t(std::string("app.nav.") + key);
  row.icon = icon;
  return row;
}

SidebarRow headRow(std::string_view key, const std::string& title, size_t count,
                   const std::set<std::string>& closed) {
  SidebarRow row;
  row.kind = SidebarRow::Kind::head;
  row.id = "head:" + std::string(key);
  row.uid = std::string(key);
  row.title = title;
  row.open = !closed.contains(row.uid);
  // The count shows only while the group is folded.
  if (!row.open) row.meta = "· " + L10n::number(static_cast<int64_t>(count));
  return row;
}

// Leaves uid and indent at their defaults; the drop row of an empty folder sets both itself before
// it is added.
SidebarRow dropRow(std::string id, std::string text, std::string icon,
                   SidebarRow::DropAction action) {
  SidebarRow row;
  row.kind = SidebarRow::Kind::drop;
  row.id = std::move(id);
  row.title = std::move(text);
  row.icon = std::move(icon);
  row.drop = action;
  return row;
}

// Row keys: the hash of every field that tells rows apart or shows, mixed in one at a time.
struct Key {
  uint64_t value = 0x9e3779b97f4a7c15ull;
  Key& add(uint64_t part) {
    // Unsigned overflow simply wraps here. The shifted copies of the old value make the order of
    // the parts count, so both lists compared must add them in the same order.
    value ^= part + 0x9e3779b97f4a7c15ull + (value << 6) + (value >> 2);
    return *this;
  }
  // std::hash need only repeat its results within one run of the program, so keys serve to compare
  // lists in memory and not to be stored.
  Key& add(std::string_view text) {
    return add(std::hash<std::string_view>{}(text)).add(text.size());
  }
};

// Covers every field of SidebarRow. A field added there must be mixed in here too, or a change in
// it would leave the key equal and SideEntry's comparison would take the row for unchanged.
uint64_t rowKey(const SidebarRow& row) {
  Key key;
  key.add(static_cast<uint64_t>(row.kind)).add(row.id).add(row.title).add(row.icon).add(row.meta);
  key.add(row.accel).add(row.uid).add(static_cast<uint64_t>(row.drop));
  key.add(static_cast<uint64_t>(row.sel.kind)).add(row.sel.uid);
  key.add(static_cast<uint64_t>(row.group.kind)).add(row.group.folder);
  const bool flags[] = {row.open,   row.toggles,  row.dim,    row.pinned,
                        row.manual, row.renaming, row.indent, row.selected};
  uint64_t bits = 0;
  // Packs the flags with the first one highest: a fresh row has only open and toggles set, which
  // gives binary 11000000, or 192.
  for (bool flag : flags) bits = (bits << 1) | (flag ? 1 : 0);
  return key.add(bits).value;
}

// Gives the group value a full row carries. The folder uid stays empty for pins and recent drafts.
SideGroup groupOf(const SideEntry& entry) {
  SideGroup group{entry.group, {}};
  if (entry.group == SideGroup::Kind::folder && entry.folder) group.folder = entry.folder->uid;
  return group;
}

// Appends entries until `most` are in; later calls to add anything do nothing. It holds a
// reference to the source, which must outlive it, and take() moves the list out, so it comes last.
class Flattener {
 public:
  Flattener(const SidebarSource& in, size_t most) : in_(in), most_(most) {
    list_.currentUid = in.currentUid;
    list_.liveTitle = in.liveTitle;
  }

  void add(SidebarRow row) {
    if (full()) return;
    // Settled before the key is made, because the key covers the selected flag.
    if (in_.hasSelection && row.kind == SidebarRow::Kind::nav)
      row.selected = row.sel == in_.selected;
    SideEntry entry;
    entry.kind = row.kind;
    entry.selected = row.selected;
    // Read before the push below, so it is the index the row is about to get.
    entry.fixed = static_cast<uint32_t>(list_.fixed.size());
    // Must come before the move, which would leave the row's strings unusable for hashing.
    entry.key = rowKey(row);
    list_.fixed.push_back(std::move(row));
    list_.entries.push_back(entry);
  }

  // The drafts of a group; the key takes what docLabel reads rather than the label itself,
  // so that no text is made for rows never shown.
  void addDocs(const std::vector<const DocRow*>& docs, SideGroup::Kind group,
               const FolderRow* folder) {
    // The part shared by the whole group, made once and copied for each draft. It keeps the keys
    // of one draft apart when it stands in two groups or two folders.
    Key groupKey;
    groupKey.add(static_cast<uint64_t>(SidebarRow::Kind::doc)).add(static_cast<uint64_t>(group));
    if (folder) groupKey.add(std::string_view(folder->uid));
    const bool selecting = in_.hasSelection && in_.selected.kind == SidebarSel::Kind::doc;
    // The open draft's row shows the live title, whatever the draft's own.
    const bool live = !in_.liveTitle.empty();
    const uint64_t liveKey = live ? Key().add(std::string_view(in_.liveTitle)).value : 0;
    for (const DocRow* doc : docs) {
      if (full()) return;
      SideEntry entry;
      entry.kind = SidebarRow::Kind::doc;
      entry.doc = doc;
      entry.folder = folder;
      entry.group = group;
      entry.selected = selecting && doc->uid == in_.selected.uid;
      Key key = groupKey;
      key.add(docPart(*doc));
      // The live title is added on top of the draft's own part and never kept with it, so typing
      // in the editor changes one key and leaves the kept parts valid.
      if (live && doc->uid == in_.currentUid) key.add(liveKey);
      key.add(entry.selected ? 1 : 0);
      entry.key = key.value;
      list_.entries.push_back(entry);
    }
  }

  // What the draft adds to its row's key: its uid, the stored text its row shows and its
  // pin. Kept in the source's keys when the draft is among the drafts they are kept for.
  uint64_t docPart(const DocRow& doc) {
    uint64_t* kept = nullptr;
    if (in_.docKeys && in_.docsBase) {
      // One past the last draft that has a slot. The draft at docsBase + 3 uses slot 3.
      const DocRow* end = in_.docsBase + in_.docKeys->size();
      // std::less orders pointers consistently even when the draft lies in another array, where a
      // plain < would give an unspecified result.
      if (std::less_equal<const DocRow*>{}(in_.docsBase, &doc) &&
          std::less<const DocRow*>{}(&doc, end))
        kept = &(*in_.docKeys)[static_cast<size_t>(&doc - in_.docsBase)];
    }
    // A kept part is returned without reading the draft's texts. It holds only while the drafts
    // are unchanged; SidebarLists::source zeroes the slots when it gathers again.
    if (kept && *kept) return *kept;
    Key key;
    key.add(std::string_view(doc.uid));
    // The 2 and 3 tell a title from an excerpt with the same words, since a row without a title
    // shows its text dim.
    if (!doc.title.empty())
      key.add(2).add(std::string_view(doc.title));
    else
      key.add(3).add(std::string_view(doc.excerpt));
    key.add(doc.pinned ? 1 : 0);
    // 0 stands for a part not made yet.
    const uint64_t part = key.value ? key.value : 1;
    if (kept) *kept = part;
    return part;
  }

  // Capped at `most_`, so a request for a few rows does not set aside room for the whole library.
  void reserve(size_t rows) { list_.entries.reserve(std::min(rows, most_)); }
  bool full() const { return list_.entries.size() >= most_; }
  SidebarList take() { return std::move(list_); }

 private:
  const SidebarSource& in_;
  const size_t most_;
  SidebarList list_;
};

}  // namespace

// What this reads must also go into the keys made by addDocs and docPart, or a changed text would
// leave the key equal and the row would not count as changed.
DocLabel docLabel(const DocRow& doc, const std::string& currentUid, const std::string& liveTitle) {
  if (doc.uid == currentUid && !liveTitle.empty()) return {liveTitle, false};
  if (!doc.title.empty()) return {doc.title, false};
  std::string sentence = doc.firstSentence();
  if (!sentence.empty()) return {std::move(sentence), true};
  return {t("editor.new"), true};
}

// The index must be below size(). Rows other than drafts are copied from `fixed`; only draft rows
// follow a pointer.
SidebarRow SidebarList::row(size_t index) const {
  const SideEntry& entry = entries[index];
  if (entry.kind != SidebarRow::Kind::doc) {
    SidebarRow row = fixed[entry.fixed];
    row.selected = entry.selected;
    return row;
  }
  // From here the draft itself is read, so it must still be where it was when the list was made.
  const DocRow& doc = *entry.doc;
  SidebarRow row;
  row.kind = SidebarRow::Kind::doc;
  row.group = groupOf(entry);
  row.id = "doc:" + groupId(row.group) + ":" + doc.uid;
  row.uid = doc.uid;
  row.sel = SidebarSel::doc(doc.uid);
  row.pinned = doc.pinned;
  row.selected = entry.selected;
  auto label = docLabel(doc, currentUid, liveTitle);
  row.title = std::move(label.text);
  row.dim = label.dim;
  return row;
}

// The order of the calls below is the order on screen. There is no early exit once `most` rows are
// in: the Flattener just ignores what follows.
SidebarList sidebarList(const SidebarSource& in, size_t most) {
  Flattener rows(in, most);
  // Every draft row and a few more: headers, navigation, the folders and their drop rows.
  size_t all = in.pinned.size() + in.recent.size() + 2 * in.folders.size() + 16;
  for (const auto& docs : in.folderDocs) all += docs.size();
  rows.reserve(all);

  SidebarRow newDraft = navRow(SidebarSel::Kind::newDraft, "new", "list-add-symbolic");
  newDraft.accel = "<Control>n";
  rows.add(std::move(newDraft));
  SidebarRow drafts = navRow(SidebarSel::Kind::drafts, "drafts", "text-x-generic-symbolic");
  drafts.meta = L10n::number(in.listedCount);
  rows.add(std::move(drafts));
  rows.add(navRow(SidebarSel::Kind::log, "log", "view-list-bullet-symbolic"));
  rows.add(navRow(SidebarSel::Kind::templates, "templates", "view-grid-symbolic"));

  // With nothing pinned, a dragged draft still needs somewhere to be pinned.
  if (in.dragging && in.pinned.empty())
    rows.add(dropRow("drop:pin", t("app.pin.drop_here"), "view-pin-symbolic",
                     SidebarRow::DropAction::pin));

  if (!in.pinned.empty()) {
    SidebarRow head = headRow(kGroupPinned, t("app.nav.pinned"), in.pinned.size(), in.closedGroups);
    // Read first, as the next line moves the header into the list.
    const bool open = head.open;
    rows.add(std::move(head));
    if (open) rows.addDocs(in.pinned, SideGroup::Kind::pinned, nullptr);
  }

  // This header is added even when there are no folders, unlike those of the pinned and recent
  // groups.
  SidebarRow foldersHead =
      headRow(kGroupFolders, t("app.nav.folders"), in.folders.size(), in.closedGroups);
  const bool foldersOpen = foldersHead.open;
  rows.add(std::move(foldersHead));
  if (foldersOpen) {
    // An empty list that outlives the loop, for `docs` to refer to when a folder has no list of
    // its own in the source.
    static const std::vector<const DocRow*> none;
    // Most folders hold one of a few counts; each is formatted once.
    std::map<size_t, std::string> counts;
    // The returned reference stays valid while the map grows, because std::map does not move its
    // elements when others are inserted.
    auto count = [&](size_t n) -> const std::string& {
      auto found = counts.find(n);
      if (found == counts.end())
        found = counts.emplace(n, L10n::number(static_cast<int64_t>(n))).first;
      return found->second;
    };
    for (size_t i = 0; i < in.folders.size(); ++i) {
      const FolderRow& folder = *in.folders[i];
      const auto& docs = i < in.folderDocs.size() ? in.folderDocs[i] : none;
      SidebarRow row;
      row.kind = SidebarRow::Kind::folder;
      row.id = "folder:" + folder.uid;
      row.uid = folder.uid;
      row.title = folder.name.empty() ? t("app.folder.untitled") : folder.name;
      row.icon = "folder-symbolic";
      // A folder shows its count open or folded, where a group header shows it only when folded.
      row.meta = count(docs.size());
      row.open = !in.closedFolders.contains(folder.uid);
      row.manual = folder.manual;
      // An optional without a value equals no string, so no folder is marked when none is being
      // renamed.
      row.renaming = in.renamingFolder == folder.uid;
      const bool open = row.open;
      rows.add(std::move(row));
      if (!open) continue;
      rows.addDocs(docs, SideGroup::Kind::folder, &folder);
      // Added whether or not a draft is being dragged, unlike the drop rows for the pins and the
      // recent group.
      if (docs.empty()) {
        SidebarRow drop = dropRow("drop:folder:" + folder.uid, t("app.folder.empty"), {},
                                  SidebarRow::DropAction::intoFolder);
        // Names the folder that takes the dropped draft, since the action alone does not say
        // which.
        drop.uid = folder.uid;
        drop.indent = true;
        rows.add(std::move(drop));
      }
    }
  }

  if (!in.recent.empty()) {
    SidebarRow head = headRow(kGroupRecent, t("app.nav.recent"), in.recent.size(), in.closedGroups);
    const bool open = head.open;
    rows.add(std::move(head));
    if (open) rows.addDocs(in.recent, SideGroup::Kind::recent, nullptr);
  } else if (in.dragging && in.dragFrom.kind != SideGroup::Kind::recent) {
    // An empty recent group still takes drafts back out of the pins or a folder.
    SidebarRow head = headRow(kGroupRecent, t("app.nav.recent"), 0, {});
    // An id of its own keeps this passing header apart from the usual "head:recent". The empty set
    // passed above keeps it open, and so without a count, even when the recent group is folded.
    head.id = "head:recent-drop";
    head.toggles = false;
    rows.add(std::move(head));
    rows.add(dropRow("drop:recent", t("app.nav.recent"), "document-open-recent-symbolic",
                     SidebarRow::DropAction::unfile));
  }
  return rows.take();
}

SidebarSource sidebarSource(const SidebarInput& in) {
  SidebarSource out;
  auto refs = [](const std::vector<DocRow>& docs) {
    std::vector<const DocRow*> list;
    list.reserve(docs.size());
    for (const auto& d : docs) list.push_back(&d);
    return list;
  };
  out.pinned = refs(in.pinned);
  out.recent = refs(in.recent);
  for (const auto& folder : in.folders) {
    out.folders.push_back(&folder);
    // A folder without an entry gets an empty list, which keeps folderDocs in step with folders,
    // index for index.
    auto found = in.folderDocs.find(folder.uid);
    out.folderDocs.push_back(found == in.folderDocs.end() ? std::vector<const DocRow*>{}
                                                          : refs(found->second));
  }
  out.listedCount = in.listedCount;
  // Copies only the shared base. The selection and docKeys stay at their defaults, so a list made
  // from this source shows nothing selected and hashes every draft anew.
  static_cast<SidebarState&>(out) = in;
  return out;
}

namespace {

// The draft lists of the model, in one pass over the drafts.
void gatherLists(const AppModel& model, SidebarSource& in) {
  const auto& library = model.library;
  auto lists = library.sideLists();
  in.pinned = std::move(lists.pinned);
  // The source may be one reused from an earlier gathering, so its old folder pointers have to go
  // first.
  in.folders.clear();
  in.folders.reserve(library.folders().size());
  for (const auto& folder : library.folders()) in.folders.push_back(&folder);
  in.folderDocs = std::move(lists.folderDocs);
  in.recent = std::move(lists.recent);
  in.listedCount = lists.listed;
}

// The row of the route; `stored(uid)` tells whether a draft is stored.
template <typename Stored>
SidebarSel selectionOf(const AppModel& model, Stored stored) {
  // The lookup runs only on the document route. Just the truth of what `stored` returns is used,
  // so it may give a pointer or a bool.
  switch (model.navigation.route()) {
    case Route::doc: {
      const auto& uid = model.navigation.currentUid();
      if (stored(uid)) return SidebarSel::doc(uid);
      return {SidebarSel::Kind::newDraft, {}};
    }
    case Route::drafts:
    case Route::record:
      return {SidebarSel::Kind::drafts, {}};
    case Route::templates:
      return {SidebarSel::Kind::templates, {}};
    case Route::log:
      return {SidebarSel::Kind::log, {}};
  }
  return {};
}

// The rest: groups and folders closed, the rename, the drag, the open draft and the route,
// but for the selection.
void readState(const AppModel& model, SidebarSource& in) {
  // Reads no list of drafts, so it can run for every new list, also when the gathered pointers are
  // kept.
  const auto& library = model.library;
  in.closedGroups = library.closedGroups();
  in.closedFolders = library.closedFolders();
  in.renamingFolder = library.renamingFolder();
  in.dragging = library.dragging();
  in.dragFrom = library.dragFrom;
  in.currentUid = model.navigation.currentUid();
  // The live title is the shown draft's: during a switch the current one's is still to come.
  if (model.navigation.shownUid == in.currentUid) in.liveTitle = model.navigation.liveTitle();
  // Set ahead of `selected` itself, which both callers fill in right after this returns.
  in.hasSelection = true;
}

}  // namespace

SidebarSource sidebarSource(const AppModel& model) {
  SidebarSource in;
  gatherLists(model, in);
  readState(model, in);
  in.selected = sidebarSelection(model);
  return in;
}

SidebarLists::SidebarLists(AppModel& model) : model_(model) {
  // A signal only sets the flag. Gathering waits for the next source(), so several changes in a
  // row cost one pass.
  auto stale = [this] { stale_ = true; };
  watching_.push_back(model.library.docs.changed().connect(stale));
  watching_.push_back(model.library.folders.changed().connect(stale));
}

SidebarLists::~SidebarLists() {
  // The slots hold `this`, so they must be cut before the object is gone.
  for (auto& c : watching_) c.disconnect();
}

const SidebarSource& SidebarLists::source() {
  const auto& docs = model_.library.docs();
  // A list replaced without a word is read again all the same.
  const auto& folders = model_.library.folders();
  // Comparing addresses and sizes catches a list that was reallocated or resized without a signal,
  // whose old pointers would dangle.
  if (stale_ || source_.docsBase != docs.data() || docKeys_.size() != docs.size() ||
      foldersBase_ != folders.data() || source_.folders.size() != folders.size()) {
    gatherLists(model_, source_);
    // Zeroes every slot, as a position may now belong to another draft or to one with new text.
    docKeys_.assign(docs.size(), 0);
    // The source points at a member of this same object, so a copy of the object would point into
    // the original.
    source_.docKeys = &docKeys_;
    source_.docsBase = docs.data();
    foldersBase_ = folders.data();
    // The open draft may have been stored or removed since, so its lookup is made afresh.
    storedUid_.reset();
    stale_ = false;
  }
  // Runs on each call, because folding, dragging, renaming and the route do not set the stale
  // flag.
  readState(model_, source_);
  // Whether the open draft is stored is looked up once for each draft opened.
  source_.selected = selectionOf(model_, [&](const std::string& uid) {
    // An empty optional differs from every uid, so the first call after a gathering looks the
    // draft up.
    if (storedUid_ != uid) {
      storedUid_ = uid;
      stored_ = model_.library.docRow(uid) != nullptr;
    }
    return stored_;
  });
  return source_;
}

std::vector<SidebarRow> sidebarRows(const SidebarInput& in) {
  // The source is a temporary, yet the list may outlive it: its entries point at the drafts inside
  // `in`, and the two title strings are copied.
  const SidebarList list = sidebarList(sidebarSource(in));
  std::vector<SidebarRow> rows;
  rows.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) rows.push_back(list.row(i));
  return rows;
}

SidebarInput sidebarInput(const AppModel& model) {
  const SidebarSource source = sidebarSource(model);
  auto copies = [](const std::vector<const DocRow*>& refs) {
    std::vector<DocRow> list;
    list.reserve(refs.size());
    for (const DocRow* d : refs) list.push_back(*d);
    return list;
  };
  SidebarInput in;
  in.pinned = copies(source.pinned);
  for (size_t i = 0; i < source.folders.size(); ++i) {
    in.folders.push_back(*source.folders[i]);
    // Every folder gets an entry here, an empty one too.
    in.folderDocs[source.folders[i]->uid] = copies(source.folderDocs[i]);
  }
  in.recent = copies(source.recent);
  in.listedCount = source.listedCount;
  // Takes the shared base alone; the selection is not part of it and is dropped.
  static_cast<SidebarState&>(in) = source;
  return in;
}

// Looks the draft up on each call, where SidebarLists::source remembers its last answer.
SidebarSel sidebarSelection(const AppModel& model) {
  return selectionOf(model, [&](const std::string& uid) { return model.library.docRow(uid); });
}

SideMetrics SideMetrics::of(Size size) {
  switch (size) {
    case Size::small:
      return {30, 16, 13};
    case Size::large:
      return {40, 20, 16};
    // Leaves the switch for the return below, which also serves any value outside the three sizes.
    case Size::medium:
      break;
  }
  return {34, 18, 14};
}

SideMetrics::Size SideMetrics::forScale(double factor) {
  if (factor < 0.95) return Size::small;
  if (factor >= 1.2) return Size::large;
  return Size::medium;
}

namespace SidebarDrop {

// With a height of 34, a y of 17 counts as below and 16.9 does not.
bool below(double y, double height) {
  return y >= height * 0.5;
}

// The landing names the row under the pointer and whether the pointer is in its lower half.
// `folderManual` matters only for rows that stand in a folder.
std::optional<DropLanding> overDraft(const SidebarRow& row, bool folderManual, double y,
                                     double height) {
  switch (row.group.kind) {
    case SideGroup::Kind::pinned:
      return DropLanding{row.uid, below(y, height)};
    case SideGroup::Kind::folder:
      if (folderManual) return DropLanding{row.uid, below(y, height)};
      return std::nullopt;
    case SideGroup::Kind::recent:
      return std::nullopt;
  }
  return std::nullopt;
}

// With folders a, b and c, a drop on the upper half of b gives 1 and on its lower half 2. The
// result runs from 0 to the number of folders and counts in the list as passed, before anything is
// moved.
std::optional<int64_t> folderPosition(const std::vector<FolderRow>& folders,
                                      const std::string& target, double y, double height) {
  for (size_t i = 0; i < folders.size(); ++i)
    if (folders[i].uid == target) return static_cast<int64_t>(i) + (below(y, height) ? 1 : 0);
  return std::nullopt;
}

// Takes both line endings: "a\r\n\nb" gives "a" and "b". One carriage return at a line's end is
// cut; spaces are kept.
std::vector<std::string> uids(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) out.emplace_back(line);
    // The last line has no newline. Without this break, npos + 1 would wrap to 0, nothing would be
    // removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace SidebarDrop

}  // namespace tvn
