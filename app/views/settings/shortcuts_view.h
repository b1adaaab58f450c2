// The shortcut sheet: a card over the main window listing the commands of the command
// table's "keys" surface with their key combinations, in groups, over a faint backdrop.
// Escape, a click on the backdrop and the Close button (or Return) close it.
#pragma once

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

namespace tvn {

class AppModel;

class ShortcutsView : public Gtk::Overlay {
 public:
  explicit ShortcutsView(AppModel& model);

  // The rows shown, for the tests: each row's key text and title, group by group.
  struct Row {
    Gtk::Label* keys;
    Gtk::Label* title;
  };
  const std::vector<std::vector<Row>>& rows() const { return rows_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Widget& backdrop() { return backdrop_; }
  // Hides the sheet once the current event is handled.
  void close();

 private:
  AppModel& model_;
  Gtk::Box backdrop_;
  Gtk::Box card_{Gtk::Orientation::VERTICAL};
  Gtk::Button close_;
  std::vector<std::vector<Row>> rows_;
};

}  // namespace tvn
