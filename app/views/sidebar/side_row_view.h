// One row of the sidebar list, recycled by the list for whichever row scrolls into view:
// a navigation row, a group header, a drop row, a folder or a draft. It shows the row it is
// bound to, draws the drop line and highlight from the model's drag markers, tells the
// list's drag source and drop target what it carries and takes, renames a folder in place
// and opens the draft and folder menus.
//
// The list binds a few hundred rows at once and lays each out again whenever its row
// changes, so a row is cheap to make and to measure: it makes its chevron, count and
// trailing text only when a row first shows them, and a title with nothing right after it
// takes the rest of the row without being measured, its text laid out only at the width it
// gets. The sidebar tells the row when the pointer is over it, when it is right-clicked and
// when a drag is over it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <gdkmm/rectangle.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "model/sidebar_rows.h"
#include "views/sidebar/row_drag.h"
#include "views/sidebar/row_swipe.h"

namespace tvn {

class AppModel;

// The folder name being typed in the rename field. The sidebar keeps it for all its rows:
// a reload or a sync may rebuild the list while the field is open, and the folder's row is
// then bound again, perhaps to another widget; it takes up the text and the focus from here.
struct RenameDraft {
  std::string uid;  // the folder being renamed; empty for none
  std::string text;
  bool fresh = true;        // the field has not shown yet: it starts from the folder's name
  int position = -1;        // the cursor when the list was last rebuilt; none before
  bool focused = false;     // the field has the focus, or had it when the list was rebuilt
  bool rebuilding = false;  // the list is rebinding its rows now
};

class SideRowView : public Gtk::Box {
 public:
  SideRowView(AppModel& model, std::shared_ptr<RenameDraft> rename);
  ~SideRowView() override;

  void bind(const SidebarRow& row);
  const SidebarRow& row() const { return row_; }
  // The list item holding the row, and the key of the row shown (SideEntry::key; 0 for none).
  GtkListItem* item() const { return item_; }
  void setItem(GtkListItem* item) { item_ = item; }
  // Called as the row is destroyed: GTK may free a row before the factory's teardown of its
  // item runs, so whoever keeps rows hears of it here.
  void onGone(std::function<void(SideRowView*)> gone) { gone_ = std::move(gone); }
  uint64_t key() const { return key_; }
  void setKey(uint64_t key) { key_ = key; }
  // What a click or Return on a row does.
  static void activate(AppModel& model, const SidebarRow& row);
  // The rename field, for the tests.
  Gtk::Entry& renameField() { return field(); }
  // The rename field has the keyboard focus.
  bool fieldFocused();
  // Opens the row's menu under it, as the Menu key does; false for rows without one.
  bool showMenu();
  // Opens the row's menu at the pointer's column `x`, clear of the row (below it, or above
  // without room), as a right click does; false for rows without one.
  bool showMenuAt(double x);
  // The pointer is over the row, or has left it.
  void setHovering(bool hovering);
  // Draws the drop line and highlight of the model's drag markers.
  void followMarks();

  // Swiping a draft row sideways moves its content a distance in pixels, to the right when
  // positive; false for rows without swipe actions. The end of the swipe runs an action,
  // leaves the buttons shown (true, and open until closed) or springs back.
  bool swipeBy(double dx);
  bool swipeReleased();
  void closeSwipe();
  bool swipeOpen() const { return swipe_ && swipe_->open(); }
  // Whether a widget picked in the row is one of its swipe buttons.
  bool onSwipeButton(const Gtk::Widget* widget) const { return swipe_ && swipe_->holds(widget); }
  // The swipe buttons shown now, the leading edge's first.
  std::vector<Gtk::Button*> swipeButtons() const;

  // Dragging and dropping, for the list's one drag source and one drop target. What a drag
  // pressed on the row carries; none for rows that are not dragged.
  std::optional<RowDragKind> dragItem() const;
  // The drag types the row takes.
  std::vector<std::string> accepts() const;
  // A drag carrying a type the row takes came over it, moved to a height of it, or left it.
  void dragEntered();
  void dragMoved(double y);
  void dragLeft();
  // What a drop at a height of the row, read as the type, does with its uids.
  RowDrop::Landing landing(double y, const std::string& type) const;

 private:
  class Layout;

  void showParts();
  void setIcon(Gtk::Image& image, std::string& shown, const std::string& name);
  // Adds or takes away a style class of the row's state, remembered as `bit` of `classes_`.
  void setClass(unsigned bit, const char* name, bool on);
  Gtk::Label& meta();
  void popMenu(std::optional<Gdk::Rectangle> at);
  void popFolderMenu(std::optional<Gdk::Rectangle> at);
  Gtk::Entry& field();
  void showButtons();
  void continueRename(bool starts);
  void renameLeft();
  static void dropped(AppModel& model, const SidebarRow& row, double height,
                      const std::vector<std::string>& uids, double y, const std::string& type);
  void commitRename();

  AppModel& model_;
  std::shared_ptr<RenameDraft> rename_;
  SidebarRow row_;
  GtkListItem* item_ = nullptr;
  std::function<void(SideRowView*)> gone_;
  uint64_t key_ = 0;
  bool binding_ = false;
  bool hovering_ = false;
  bool targeted_ = false;
  int spacing_ = 8;       // between the parts shown
  int kindShown_ = -1;    // the SidebarRow::Kind whose class the row has; none yet
  unsigned classes_ = 0;  // the state's classes the row has
  Gtk::Image icon_;
  std::string iconShown_, chevronShown_;  // the icon names set
  bool told_ = false;                     // the row's label and description are set
  std::string toldLabel_, toldDescription_;
  Gtk::Label title_;
  // Made when first needed: a list keeps a few hundred rows, most of them drafts, which show
  // only an icon and a title; and most rows never rename a folder, show the pin and
  // new-folder buttons or are swiped. After the title come the chevron and the count, then the
  // row's free space, then the trailing text and the buttons.
  Gtk::Entry* entry_ = nullptr;
  Gtk::Image* chevron_ = nullptr;
  Gtk::Label* count_ = nullptr;  // a closed header's count
  Gtk::Label* meta_ = nullptr;
  Gtk::Button* pin_ = nullptr;
  Gtk::Button* newFolder_ = nullptr;
  std::unique_ptr<RowSwipe> swipe_;  // made on the row's first swipe
};

}  // namespace tvn
