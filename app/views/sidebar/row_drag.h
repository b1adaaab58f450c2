// Dragging sidebar rows, and dropping them. A dragged draft carries the uids of the dragged
// drafts ("com.tavrin.mac.draft", one uid a line, the pressed row's first) for drop targets
// in the window, and a file list ("text/uri-list") for the file manager: one Markdown file
// per draft, written only when a target outside asks for the files. A dragged folder
// carries its uid ("com.tavrin.mac.folder"). The end of every drag, dropped or not, clears
// the model's drag markers. Drop targets read the dropped text and hand over all its uids
// at once; the handler changes the model after it has them all. A list has one drag source
// and one drop target for all its rows, each finding the row at the pointer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/dragsource.h>
#include <gtkmm/widget.h>

#include "model/state_types.h"
#include "store/rows.h"

namespace tvn {

class AppModel;

// What a row drag carries.
struct RowDragKind {
  enum class Kind { drafts, folder };
  Kind kind = Kind::drafts;
  DocRow doc;                       // drafts: the pressed row's draft
  SideGroup group;                  // drafts: the group it is dragged from
  std::vector<std::string> others;  // drafts: further drafts dragged with it
  FolderRow folder;                 // folder
};

namespace RowDrag {

inline constexpr const char* kDraftMime = "com.tavrin.mac.draft";
inline constexpr const char* kFolderMime = "com.tavrin.mac.folder";
inline constexpr const char* kUriListMime = "text/uri-list";

// The dragged uids, the pressed row's first, each once.
std::vector<std::string> draggedUids(const RowDragKind& item);
// The drag image's text: the title, and "  +n" for n further drafts.
std::string label(const std::string& title, size_t more);

// Makes `widget` draggable: `item` is asked as a drag starts, with the point pressed in the
// widget (a list finds the row there); nothing starts a drag. No drag starts with a modifier
// key held (those presses choose and open menus) or while the palette or the shortcut sheet
// covers the window.
// Gives the drag source, for a row whose own click gesture shares its presses with it.
Glib::RefPtr<Gtk::DragSource> attach(
    Gtk::Widget& widget, AppModel& model,
    std::function<std::optional<RowDragKind>(double x, double y)> item);
// The same for a widget that is one row, whichever point of it is pressed.
Glib::RefPtr<Gtk::DragSource> attach(Gtk::Widget& widget, AppModel& model,
                                     std::function<std::optional<RowDragKind>()> item);

}  // namespace RowDrag

namespace RowDrop {

// What becomes of the uids of a drop once they are read.
using Landing = std::function<void(std::vector<std::string> uids)>;

// The handlers of a target that takes drops at some of its points: a list takes them on the
// rows under the pointer. Points are in the widget's coordinates.
struct Handlers {
  // Which of the drag types the point takes now, the preferred first; none for a point that
  // takes nothing.
  std::function<std::vector<std::string>(double x, double y)> accepts;
  // The drag is over the point; `taken` tells whether the point takes a type it carries.
  std::function<void(double x, double y, bool taken)> onMove;
  // The drag has left the widget, or is dropped on it.
  std::function<void()> onLeave;
  // A drop at the point, read as the type: what to do with its uids, taken as the drop comes;
  // an empty landing refuses the drop.
  std::function<Landing(double x, double y, const std::string& type)> onDrop;
};

// Makes `widget` a target for rows dragged in the window.
void attach(Gtk::Widget& widget, Handlers handlers);

}  // namespace RowDrop

}  // namespace tvn
