// Pop-up menus: the entries the model makes for a menu, shown as a GTK popover menu under a
// widget of the window or at the pointer. Each menu is built anew when it shows and goes
// when it closes.
#pragma once

#include <vector>

#include <giomm/menu.h>
#include <giomm/menuitem.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include "model/commands_port.h"

namespace tvn {

// The menu model of a list of entries, with the action group that runs them: entry n runs
// the action "pop.n" of the group, enabled as the entry is and stateful when it is checked.
// Separators divide sections; empty sections are left out; an entry with a submenu opens it.
// Entries carry their titles without the items' icons: GTK's popover menus draw no icon beside
// a title, and an entry given one keeps its title at its own width, so the submenu arrow or the
// key after it would stand right behind the title instead of at the menu's right edge.
struct PopupMenu {
  static constexpr const char* kGroup = "pop";

  Glib::RefPtr<Gio::Menu> menu;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;

  static PopupMenu build(const std::vector<ActionItem>& items);

  // The menu entry of one item whose action, added to `actions` as `name`, the menu reaches
  // as "<group>.<name>".
  static Glib::RefPtr<Gio::MenuItem> entry(const ActionItem& item, const std::string& name,
                                           Gio::SimpleActionGroup& actions,
                                           const std::string& group = kGroup);

  // Shows the entries under `anchor` (over it with `above`), or, without an anchor, at the
  // pointer over `window`. Returns the popover, which deletes itself once closed; null when
  // there is nowhere to show it.
  static Gtk::PopoverMenu* pop(const std::vector<ActionItem>& items, Gtk::Widget* anchor,
                               bool above, Gtk::Widget* window);
  // The same for a menu built elsewhere: shows `popover` at the anchor or the pointer, or
  // deletes it and returns null when there is nowhere to show it.
  static Gtk::PopoverMenu* present(Gtk::PopoverMenu* popover, Gtk::Widget* anchor, bool above,
                                   Gtk::Widget* window);

  // Where a row's context menu points: the pointer's column `x` through the whole height of
  // `row`, so that the menu opens below the row, or above it without room there, and never
  // over what the row shows.
  static Gdk::Rectangle besideRow(const Gtk::Widget& row, double x);

  // Emitted with every menu this pops, as it shows: the window listens to give the keyboard
  // back to where it was once the menu closes.
  static sigc::signal<void(Gtk::Popover&)>& shown();
};

}  // namespace tvn
