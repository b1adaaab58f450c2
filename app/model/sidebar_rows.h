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

// Everything the list is made from; `folderDocs` holds the listed drafts of each folder in
// the folder's order (a folder without drafts may be missing).
struct SidebarInput {
  std::vector<DocRow> pinned;
  std::vector<FolderRow> folders;
  std::map<std::string, std::vector<DocRow>> folderDocs;
  std::vector<DocRow> recent;
  int64_t listedCount = 0;
  std::set<std::string> closedGroups;
  std::set<std::string> closedFolders;
  std::optional<std::string> renamingFolder;
  bool dragging = false;
  SideGroup dragFrom;
  std::string currentUid;
  std::string liveTitle;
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

std::vector<SidebarRow> sidebarRows(const SidebarInput& in);
// The input as the model has it now; the folders' drafts are gathered in one pass.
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
std::vector<ListSplice> listSplices(const std::vector<SidebarRow>& before,
                                    const std::vector<SidebarRow>& after);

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
