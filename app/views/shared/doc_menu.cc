#include "views/shared/doc_menu.h"

#include "model/doc_menu_items.h"
#include "views/shared/menu_items.h"

namespace tvn {

Gtk::PopoverMenu* DocMenu::pop(AppModel& model, const DocRow& doc, bool sidebar,
                               const SideGroup& group, Gtk::Widget& anchor) {
  return PopupMenu::pop(docMenuItems(model, doc, sidebar, group), &anchor, false, nullptr);
}

Gtk::PopoverMenu* DocMenu::popAt(AppModel& model, const DocRow& doc, bool sidebar,
                                 const SideGroup& group, Gtk::Widget& anchor, double x, double y) {
  auto* popover = pop(model, doc, sidebar, group, anchor);
  if (popover) {
    popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
    popover->set_offset(0, 0);
  }
  return popover;
}

}  // namespace tvn
