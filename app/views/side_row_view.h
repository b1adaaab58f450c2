// One row of the sidebar list, recycled by the list for whichever row scrolls into view:
// a navigation row, a group header, a drop row, a folder or a draft. It shows the row it is
// bound to, draws the drop line and highlight from the model's drag markers, takes drops,
// starts row drags, renames a folder in place and opens the draft and folder menus.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include "model/sidebar_rows.h"

namespace tvn {

class AppModel;

class SideRowView : public Gtk::Box {
 public:
  explicit SideRowView(AppModel& model);
  ~SideRowView() override;

  void bind(const SidebarRow& row);
  const SidebarRow& row() const { return row_; }
  // What a click or Return on a row does.
  static void activate(AppModel& model, const SidebarRow& row);
  // The rename field, for the tests.
  Gtk::Entry& renameField() { return entry_; }

 private:
  void showParts();
  void followMarks();
  void popMenu(double x, double y);
  void popFolderMenu(double x, double y);
  std::vector<std::string> accepts() const;
  void dropped(std::vector<std::string> uids, double y, const std::string& type);
  void commitRename();

  AppModel& model_;
  SidebarRow row_;
  bool hovering_ = false;
  bool targeted_ = false;
  Gtk::Image icon_;
  Gtk::Label title_;
  Gtk::Entry entry_;
  Gtk::Image chevron_;
  Gtk::Label count_;  // a closed header's count
  Gtk::Box spacer_;
  Gtk::Label meta_;
  Gtk::Button pin_;
  Gtk::Button newFolder_;
  sigc::connection landing_;
  sigc::connection into_;
};

}  // namespace tvn
