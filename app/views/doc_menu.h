// The menu of one draft's actions as a GTK popover menu: the sidebar's draft rows show it on
// a right click, the drafts list on a right click and from each row's actions button. The
// entries come from the model, built afresh from the draft's state each time it shows.
#pragma once

#include <optional>

#include <gdkmm/rectangle.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/widget.h>

#include "model/state_types.h"
#include "store/rows.h"

namespace tvn {

class AppModel;

class DocMenu {
 public:
  static constexpr const char* kGroup = "doc";

  Glib::RefPtr<Gio::Menu> menu;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;

  // The menu for `doc` (the row as shown); `sidebar` and `group` say where it opens.
  static DocMenu build(AppModel& model, const DocRow& doc, bool sidebar, const SideGroup& group);

  // Shows the menu on `parent`, pointing at `at` (in the parent's coordinates) or, without
  // it, under the parent. The popover deletes itself once closed.
  static Gtk::PopoverMenu* pop(AppModel& model, const DocRow& doc, bool sidebar,
                               const SideGroup& group, Gtk::Widget& parent,
                               std::optional<Gdk::Rectangle> at = std::nullopt);
};

}  // namespace tvn
