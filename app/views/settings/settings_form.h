// The settings window's building blocks: a group of rows in a rounded box with an optional
// header, and rows with a title, an optional second line and a control at the trailing
// edge. Every pane is made of these, so the panes line up alike.
#pragma once

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>

namespace tvn {

class SettingsGroup : public Gtk::Box {
 public:
  // An empty header shows none.
  explicit SettingsGroup(const std::string& header = {});

  // A row with a title, a second line when `hint` is not empty, and the control (may be
  // null). Returns the row's box, where more controls may be appended.
  Gtk::Box& addRow(const std::string& title, const std::string& hint, Gtk::Widget* control);
  // A row of text alone, in the secondary style when `secondary`.
  Gtk::Label& addText(const std::string& text, bool secondary);
  // Removes every row.
  void clear();
  bool empty() const { return rows_.get_first_child() == nullptr; }

 private:
  Gtk::ListBox rows_;
};

// A vertical page of groups with the settings' margins.
class SettingsPage : public Gtk::Box {
 public:
  SettingsPage();
};

// A drop-down of translated labels; `selected` picks the entry shown.
Gtk::DropDown* settingsDropDown(const std::vector<std::string>& labels, int selected);

}  // namespace tvn
