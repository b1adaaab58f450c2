// What the sidebar lists, as one flat list of rows: the navigation rows, the drop rows shown
// while a draft is dragged, the group headers, the folders with the drafts of the open ones,
// and the recent drafts. Computed from plain inputs so the list is checked without a
// display; the sidebar widget only turns each row into pixels. Also the rules that turn a
// pointer position over a row into where a dropped item lands.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/connection.h>

#include "base/common_ends.h"
#include "model/navigation.h"
#include "model/state_types.h"
#include "store/rows.h"

namespace tvn {

class AppModel;

// Keys of the sidebar groups in `Library::closedGroups`.
inline constexpr std::string_view kGroupPinned = "pinned";
inline constexpr std::string_view kGroupFolders = "folders";
inline constexpr std::string_view kGroupRecent = "recent";

struct SidebarRow {
  enum class Kind { nav, drop, head, folder, doc };
  // What a drop row does with a dropped draft.
  enum class DropAction { pin, unfile, intoFolder };

  Kind kind = Kind::nav;
  std::string id;         // the row's identity from one list to the next
  std::string title;      // the text shown: navigation title, header, drop text, folder or draft
  std::string icon;       // a freedesktop icon name; empty for none
  std::string meta;       // trailing text: a count, or nothing
  std::string accel;      // navigation: a GTK accelerator shown at the trailing end
  SidebarSel sel;         // navigation and draft rows: what choosing the row selects
  std::string uid;        // draft or folder uid; the group key of a header
  SideGroup group;        // draft rows: the group the row stands in
  bool open = true;       // headers and folders: expanded
  bool toggles = true;    // headers: a click folds the group (the recent drop header does not)
  bool dim = false;       // draft rows: the text stands in for a missing title
  bool pinned = false;    // draft rows
  bool manual = false;    // folders: ordered by hand
  bool renaming = false;  // folders: the name is being edited
  bool indent = false;    // drop rows: under a folder
  bool selected = false;  // navigation and draft rows: the row of the route
  DropAction drop = DropAction::pin;

  bool operator==(const SidebarRow&) const = default;
};

// What the list is made from besides the drafts and folders.
struct SidebarState {
  std::set<std::string> closedGroups;
  std::set<std::string> closedFolders;
  std::optional<std::string> renamingFolder;
  bool dragging = false;
  SideGroup dragFrom;
  std::string currentUid;
  std::string liveTitle;
};

// Everything the list is made from; `folderDocs` holds the listed drafts of each folder in
// the folder's order (a folder without drafts may be missing).
struct SidebarInput : SidebarState {
  std::vector<DocRow> pinned;
  std::vector<FolderRow> folders;
  std::map<std::string, std::vector<DocRow>> folderDocs;
  std::vector<DocRow> recent;
  int64_t listedCount = 0;
};

// The text a draft row shows and whether it stands in for a missing title: the editor's
// live title for the open draft, else the stored title, else the first sentence (dim), else
// "New draft" (dim). Nothing is trimmed: a title of spaces is a title.
struct DocLabel {
  std::string text;
  bool dim = false;
  bool operator==(const DocLabel&) const = default;
};
DocLabel docLabel(const DocRow& doc, const std::string& currentUid, const std::string& liveTitle);

// The same input with the lists as pointers: into the library's own lists, valid until they
// change, or into a SidebarInput. Made without copying a draft.
struct SidebarSource : SidebarState {
  std::vector<const DocRow*> pinned;
  std::vector<const FolderRow*> folders;
  std::vector<std::vector<const DocRow*>> folderDocs;  // of each of `folders`, in its order
  std::vector<const DocRow*> recent;
  int64_t listedCount = 0;
  // The navigation or draft row that shows selected, when `hasSelection`.
  SidebarSel selected;
  bool hasSelection = false;
  // When set, what each draft adds to its row's key, kept across lists by the position of
  // the draft in `docsBase`, the list all the drafts above point into; 0 for not yet made.
  std::vector<uint64_t>* docKeys = nullptr;
  const DocRow* docsBase = nullptr;
};

// The model's lists for the sidebar, kept from one list to the next: gathered again only
// after the drafts or the folders changed, and each draft's part of its row key made once
// for them. Opening or closing a folder then reads no draft.
class SidebarLists {
 public:
  explicit SidebarLists(AppModel& model);
  ~SidebarLists();
  SidebarLists(const SidebarLists&) = delete;
  SidebarLists& operator=(const SidebarLists&) = delete;

  // As sidebarSource(model) gives it; valid until the next call or a change of the drafts
  // or the folders.
  const SidebarSource& source();

 private:
  AppModel& model_;
  bool stale_ = true;
  SidebarSource source_;
  std::vector<uint64_t> docKeys_;
  const FolderRow* foldersBase_ = nullptr;
  // The open draft last looked up, and whether it is stored.
  std::optional<std::string> storedUid_;
  bool stored_ = false;
  std::vector<sigc::connection> watching_;
};

// One row of the flattened list, small: a draft row points at its draft, the other rows
// (a few hundred at most) are kept whole in SidebarList::fixed. `key` sums up the row's
// identity and everything it shows, so two lists are compared without reading the drafts;
// a list's keys stay valid when the drafts they were made from are gone.
struct SideEntry {
  SidebarRow::Kind kind = SidebarRow::Kind::nav;
  bool selected = false;
  uint32_t fixed = 0;                 // all but draft rows: the row in `fixed`
  const DocRow* doc = nullptr;        // draft rows
  const FolderRow* folder = nullptr;  // draft rows of a folder: the folder
  SideGroup::Kind group = SideGroup::Kind::recent;
  uint64_t key = 0;

  bool operator==(const SideEntry& other) const { return key == other.key; }
};

struct SidebarList {
  std::vector<SideEntry> entries;
  std::vector<SidebarRow> fixed;
  // The row at `index` whole; only while the lists the list was made from are unchanged.
  SidebarRow row(size_t index) const;
  size_t size() const { return entries.size(); }
  // For a row's text: the editor's live title of the open draft, "New draft".
  std::string currentUid, liveTitle;
};

// The whole list, or its first `most` rows.
SidebarList sidebarList(const SidebarSource& in, size_t most = SIZE_MAX);
// Points into `in`, which must outlive the result.
SidebarSource sidebarSource(const SidebarInput& in);
// The model's lists as they are now, gathered in one pass each, and the route's selection.
SidebarSource sidebarSource(const AppModel& model);

std::vector<SidebarRow> sidebarRows(const SidebarInput& in);
// The input as the model has it now (copies of sidebarSource(model)'s drafts).
SidebarInput sidebarInput(const AppModel& model);

// The navigation row that shows selected for the route: a stored current draft selects its
// own row, an unsaved one the new-draft row, the statistics page the drafts row.
SidebarSel sidebarSelection(const AppModel& model);

// The fewest list edits that turn `before` into `after`: a run of rows replaced, or one row
// moved (a saved draft going to the top of its group). Applied in order, each on the list
// the previous one left; `from` and `count` pick the inserted rows out of `after`.
struct ListSplice {
  size_t at = 0;
  size_t removed = 0;
  size_t from = 0;
  size_t count = 0;
  bool operator==(const ListSplice&) const = default;
};
template <typename Row>
std::vector<ListSplice> listSplices(const std::vector<Row>& before, const std::vector<Row>& after) {
  const CommonEnds ends = commonEnds(before, after);
  const size_t head = ends.head, tail = ends.tail;
  const size_t oldEnd = before.size() - tail, newEnd = after.size() - tail;
  const size_t oldN = oldEnd - head, newN = newEnd - head;
  if (oldN == 0 && newN == 0) return {};
  if (oldN == newN && oldN >= 2) {
    auto same = [&](size_t a, size_t b, size_t n) {
      for (size_t i = 0; i < n; ++i)
        if (!(before[a + i] == after[b + i])) return false;
      return true;
    };
    // The last row came to the front, or the first went to the back.
    if (before[oldEnd - 1] == after[head] && same(head, head + 1, oldN - 1))
      return {{oldEnd - 1, 1, 0, 0}, {head, 0, head, 1}};
    if (before[head] == after[newEnd - 1] && same(head + 1, head, oldN - 1))
      return {{head, 1, 0, 0}, {newEnd - 1, 0, newEnd - 1, 1}};
  }
  return {{head, oldN, head, newN}};
}

// The sizes of a sidebar row, by the desktop's text size: row height, icon column width and
// text size, in pixels. A row outside the sidebar uses the medium ones.
struct SideMetrics {
  enum class Size { small, medium, large };
  int rowHeight = 34;
  int icon = 18;
  int font = 14;
  static SideMetrics of(Size size);
  // The size for the desktop's text scaling factor.
  static Size forScale(double factor);
};

// Drop positions. Locations are measured from the row's top; half way down counts as below.
namespace SidebarDrop {
bool below(double y, double height);
// Where a draft dragged over a draft row would land: only pinned drafts and drafts of a
// folder in manual order are placed by hand; nothing for the recent group.
std::optional<DropLanding> overDraft(const SidebarRow& row, bool folderManual, double y,
                                     double height);
// The position in `folders` a folder dropped on the folder `target` goes to; none when the
// target is no longer there.
std::optional<int64_t> folderPosition(const std::vector<FolderRow>& folders,
                                      const std::string& target, double y, double height);
// The uids of a dropped text, one a line; blank lines give nothing.
std::vector<std::string> uids(std::string_view text);
}  // namespace SidebarDrop

}  // namespace tvn
