// The menu of actions on one draft, popped under a widget or at the pointer: the context
// menu of the sidebar's draft rows and of the drafts page's rows, and the page's "more"
// menu. Its entries come from the model (docMenuItems); it keeps nothing between showings.
#pragma once

#include <gtkmm/popovermenu.h>
#include <gtkmm/widget.h>

#include "model/state_types.h"
#include "store/rows.h"

namespace tvn {

class AppModel;

struct DocMenu {
  // Under `anchor`, or, as a context menu, at the pointer's column `x` of `anchor`, which is
  // the row clicked: the menu opens below the row (above it where there is no room below),
  // never over the row's own title. Returns the popover, which goes once closed; null when
  // `anchor` is not in a window.
  static Gtk::PopoverMenu* pop(AppModel& model, const DocRow& doc, bool sidebar,
                               const SideGroup& group, Gtk::Widget& anchor);
  static Gtk::PopoverMenu* popAt(AppModel& model, const DocRow& doc, bool sidebar,
                                 const SideGroup& group, Gtk::Widget& anchor, double x);
};

}  // namespace tvn
