/*
 * Builds the parts of a settings page from GTK widgets: groups with an optional header over a
 * list, rows with a title and a control, plain texts and drop-down menus. The widgets made here
 * are managed, so a row's container owns them and they go when the row is taken out. A caller that
 * keeps a pointer to a row or its control must therefore let go of it when it calls clear().
 */
#include "views/settings_form.h"

#include <gtkmm/stringlist.h>

#include "views/accessible.h"

namespace tvn {

SettingsGroup::SettingsGroup(const std::string& header) : Gtk::Box(Gtk::Orientation::VERTICAL, 6) {
  if (!header.empty()) {
    auto* title = Gtk::make_managed<Gtk::Label>(header);
    title->set_halign(Gtk::Align::START);
    title->add_css_class("tvn-settings-header");
    append(*title);
  }
  rows_.set_selection_mode(Gtk::SelectionMode::NONE);
  rows_.add_css_class("tvn-settings-group");
  append(rows_);
}

// Lays out the title, with the hint below it, and the control at the end. An empty hint or a null
// control is left out. The row returned belongs to the list.
Gtk::Box& SettingsGroup::addRow(const std::string& title, const std::string& hint,
                                Gtk::Widget* control) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  row->add_css_class("tvn-settings-row");
  auto* labels = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  // The labels take up the spare width, which pushes the control to the row's end.
  labels->set_hexpand(true);
  labels->set_valign(Gtk::Align::CENTER);
  auto* heading = Gtk::make_managed<Gtk::Label>(title);
  heading->set_halign(Gtk::Align::START);
  heading->set_xalign(0);
  heading->set_wrap(true);
  heading->set_max_width_chars(60);  // a wrapped label's natural width; it wraps past it
  labels->append(*heading);
  if (!hint.empty()) {
    auto* second = Gtk::make_managed<Gtk::Label>(hint);
    second->set_halign(Gtk::Align::START);
    second->set_xalign(0);
    second->set_wrap(true);
    second->set_max_width_chars(60);
    second->add_css_class("tvn-secondary");
    second->add_css_class("tvn-settings-hint");
    labels->append(*second);
  }
  row->append(*labels);
  if (control) {
    control->set_valign(Gtk::Align::CENTER);
    // The visible title is a separate widget, so the control is given the same text as its
    // accessible label.
    accessible::label(*control, title);
    row->append(*control);
  }
  rows_.append(*row);
  return *row;
}

Gtk::Label& SettingsGroup::addText(const std::string& text, bool secondary) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_halign(Gtk::Align::START);
  label->set_xalign(0);
  label->set_wrap(true);
  label->set_max_width_chars(60);
  label->add_css_class("tvn-settings-row");
  if (secondary) label->add_css_class("tvn-secondary");
  rows_.append(*label);
  return *label;
}

// The list wraps what is appended in rows of its own, so the children removed here are those
// wrappers, with their contents inside.
void SettingsGroup::clear() {
  while (auto* child = rows_.get_first_child()) rows_.remove(*child);
}

SettingsPage::SettingsPage() : Gtk::Box(Gtk::Orientation::VERTICAL, 18) {
  add_css_class("tvn-settings-page");
}

Gtk::DropDown* settingsDropDown(const std::vector<std::string>& labels, int selected) {
  std::vector<Glib::ustring> strings(labels.begin(), labels.end());
  auto* menu = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create(strings));
  // A negative `selected` leaves GTK's starting choice. The check matters: -1 cast to guint is
  // GTK's position for nothing selected.
  if (selected >= 0) menu->set_selected(guint(selected));
  return menu;
}

}  // namespace tvn
