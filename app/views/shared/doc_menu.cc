/*
 * Takes a draft's entries from docMenuItems and shows them through PopupMenu, below the anchor or,
 * with popAt(), at a column of it.
 */
#include "views/shared/doc_menu.h"

#include "model/doc_menu_items.h"
#include "views/shared/menu_items.h"

namespace tvn {

Gtk::PopoverMenu* DocMenu::pop(AppModel& model, const DocRow& doc, bool sidebar,
                               const SideGroup& group, Gtk::Widget& anchor) {
  return PopupMenu::pop(docMenuItems(model, doc, sidebar, group), &anchor, false, nullptr);
}

Gtk::PopoverMenu* DocMenu::popAt(AppModel& model, const DocRow& doc, bool sidebar,
                                 const SideGroup& group, Gtk::Widget& anchor, double x) {
  auto* popover = pop(model, doc, sidebar, group, anchor);
  if (popover) {
    // pop() has already shown the menu against the whole anchor with a gap; this aims it at the
    // column and removes the gap.
    popover->set_pointing_to(PopupMenu::besideRow(anchor, x));
    popover->set_offset(0, 0);
  }
  return popover;
}

}  // namespace tvn
