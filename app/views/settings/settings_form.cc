#include "views/settings/settings_form.h"

#include <gtkmm/stringlist.h>

#include "views/shared/accessible.h"

namespace tvn {
namespace {

// A wrapping label asks for the width of this many characters at most, and fills and wraps
// to whatever width its row gives it. Asked for more, one long hint would widen the whole
// window past its fixed width; the rows share what the window has instead. (Aligned to the
// start instead of filling, a label would take only its natural width, which GTK narrows to
// balance the lines, and wrap far short of the row's end.)
constexpr int kRowChars = 28;
constexpr int kTextChars = 40;

Gtk::Label* wrapping(const std::string& text, int chars) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_halign(Gtk::Align::FILL);
  label->set_xalign(0);
  label->set_wrap(true);
  label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label->set_max_width_chars(chars);
  return label;
}

}  // namespace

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

Gtk::Box& SettingsGroup::addRow(const std::string& title, const std::string& hint,
                                Gtk::Widget* control) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  row->add_css_class("tvn-settings-row");
  auto* labels = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  labels->set_hexpand(true);
  labels->set_valign(Gtk::Align::CENTER);
  labels->append(*wrapping(title, kRowChars));
  if (!hint.empty()) {
    auto* second = wrapping(hint, kRowChars);
    second->add_css_class("tvn-secondary");
    second->add_css_class("tvn-settings-hint");
    labels->append(*second);
  }
  row->append(*labels);
  if (control) {
    control->set_valign(Gtk::Align::CENTER);
    accessible::label(*control, title);
    row->append(*control);
  }
  rows_.append(*row);
  return *row;
}

Gtk::Label& SettingsGroup::addText(const std::string& text, bool secondary) {
  auto* label = wrapping(text, kTextChars);
  label->add_css_class("tvn-settings-row");
  if (secondary) label->add_css_class("tvn-secondary");
  rows_.append(*label);
  return *label;
}

void SettingsGroup::clear() {
  while (auto* child = rows_.get_first_child()) rows_.remove(*child);
}

SettingsPage::SettingsPage() : Gtk::Box(Gtk::Orientation::VERTICAL, 18) {
  add_css_class("tvn-settings-page");
}

Gtk::DropDown* settingsDropDown(const std::vector<std::string>& labels, int selected) {
  std::vector<Glib::ustring> strings(labels.begin(), labels.end());
  auto* menu = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create(strings));
  if (selected >= 0) menu->set_selected(guint(selected));
  return menu;
}

}  // namespace tvn
