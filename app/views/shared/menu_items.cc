/*
 * Turns a list of ActionItem into a menu model with matching actions and shows it in a popover.
 * fill() names each action after the entry's place in the list, and the menu finds it by that name
 * alone, under the group name that pop() inserts on the popover. present() takes over the popover
 * from its caller: it deletes it at once when there is no place for it, or else after it has
 * closed.
 */
#include "views/shared/menu_items.h"

#include <gdkmm/display.h>
#include <gdkmm/seat.h>
#include <gdkmm/surface.h>
#include <giomm/menuitem.h>
#include <giomm/simpleaction.h>
#include <glibmm/main.h>
#include <gtkmm/native.h>

#include <algorithm>

namespace tvn {
namespace {

// The gap between a menu and the widget it opens from.
constexpr int kGap = 6;

// A checked item gets a boolean action whose state is true, which the menu draws as a mark; any
// other gets a stateless action without one. The handler is copied, so the list of items need not
// outlive the menu.
Glib::RefPtr<Gio::SimpleAction> actionFor(const ActionItem& item, const std::string& name) {
  auto action =
      item.checked ? Gio::SimpleAction::create_bool(name, true) : Gio::SimpleAction::create(name);
  action->set_enabled(item.enabled);
  // Choosing runs the handler only; a checked entry keeps its mark until the menu is rebuilt.
  action->signal_activate().connect([handler = item.handler](const Glib::VariantBase&) {
    if (handler) handler();
  });
  return action;
}

// The pointer's place in the window's own coordinates, when the window has a surface.
std::optional<Gdk::Rectangle> pointerIn(Gtk::Widget& window) {
  auto* native = window.get_native();
  if (!native) return std::nullopt;
  auto surface = native->get_surface();
  auto seat = window.get_display()->get_default_seat();
  if (!surface || !seat || !seat->get_pointer()) return std::nullopt;
  double x = 0, y = 0;
  Gdk::ModifierType mask;
  surface->get_device_position(seat->get_pointer(), x, y, mask);
  // The device position counts from the surface's corner, while the window's widget may begin
  // further in, past its shadow. With a transform of 24, a surface x of 130 is 106 in the widget.
  double dx = 0, dy = 0;
  native->get_surface_transform(dx, dy);
  auto* root = dynamic_cast<Gtk::Widget*>(native);
  double wx = 0, wy = 0;
  if (!root || !root->translate_coordinates(window, x - dx, y - dy, wx, wy)) return std::nullopt;
  return Gdk::Rectangle(static_cast<int>(wx), static_cast<int>(wy), 1, 1);
}

}  // namespace

// Adding a second action under the same name replaces the first, so `name` must be unique within
// `actions`.
Glib::RefPtr<Gio::MenuItem> PopupMenu::entry(const ActionItem& item, const std::string& name,
                                             Gio::SimpleActionGroup& actions,
                                             const std::string& group) {
  actions.add_action(actionFor(item, name));
  auto made = Gio::MenuItem::create(item.title, group + "." + name);
  if (item.accel)
    made->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(*item.accel));
  return made;
}

namespace {

// Appends the entries to `into`, sections divided at separators; submenus nest, their
// actions numbered on from the parent's ("pop.3.1").
void fill(const Glib::RefPtr<Gio::Menu>& into, const std::vector<ActionItem>& items,
          const std::string& prefix, const Glib::RefPtr<Gio::SimpleActionGroup>& actions) {
  auto section = Gio::Menu::create();
  auto endSection = [&] {
    // A section is appended only when it holds something, so leading, trailing and doubled
    // separators leave no trace.
    if (section->get_n_items() > 0) into->append_section(section);
    section = Gio::Menu::create();
  };
  for (size_t n = 0; n < items.size(); ++n) {
    if (items[n].separator) {
      endSection();
      continue;
    }
    const ActionItem& item = items[n];
    // The number is the index in the list, separators included: in Open, separator, Delete, the
    // last one is "2". Under entry 3 the prefix is "3.", so the submenu's second item is "3.1".
    const std::string name = prefix + std::to_string(n);
    // An entry with a submenu gets no action of its own; its handler is not connected.
    if (!item.submenu.empty()) {
      auto sub = Gio::Menu::create();
      fill(sub, item.submenu, name + ".", actions);
      section->append_item(Gio::MenuItem::create(item.title, sub));
      continue;
    }
    section->append_item(PopupMenu::entry(item, name, *actions));
  }
  // No separator follows the last section, so it is closed here.
  endSection();
}

}  // namespace

PopupMenu PopupMenu::build(const std::vector<ActionItem>& items) {
  PopupMenu built{Gio::Menu::create(), Gio::SimpleActionGroup::create()};
  fill(built.menu, items, "", built.actions);
  return built;
}

Gtk::PopoverMenu* PopupMenu::pop(const std::vector<ActionItem>& items, Gtk::Widget* anchor,
                                 bool above, Gtk::Widget* window) {
  auto built = build(items);
  auto* popover = new Gtk::PopoverMenu(built.menu);
  popover->insert_action_group(kGroup, built.actions);
  return present(popover, anchor, above, window);
}

// An anchor that is in a window wins; `window` and the pointer serve only when there is none. The
// caller must not use `popover` after a null return.
Gtk::PopoverMenu* PopupMenu::present(Gtk::PopoverMenu* popover, Gtk::Widget* anchor, bool above,
                                     Gtk::Widget* window) {
  std::optional<Gdk::Rectangle> at;
  Gtk::Widget* parent = anchor;
  if (anchor && !anchor->get_root()) parent = nullptr;  // a widget no longer in a window
  if (!parent && window && window->get_root()) {
    parent = window;
    at = pointerIn(*window);
  }
  if (!parent) {
    // It was never shown, so no closed signal would come to delete it.
    delete popover;
    return nullptr;
  }
  popover->set_has_arrow(false);
  popover->set_halign(Gtk::Align::START);
  popover->set_parent(*parent);
  // `at` is also empty when the pointer's place could not be read; the menu then opens at the edge
  // of `window`.
  if (at) {
    popover->set_pointing_to(*at);
  } else {
    popover->set_position(above ? Gtk::PositionType::TOP : Gtk::PositionType::BOTTOM);
    popover->set_offset(0, above ? -kGap : kGap);
  }
  popover->signal_closed().connect([popover] {
    // Let the chosen entry's action run first; then the menu goes.
    Glib::signal_idle().connect_once([popover] {
      // A popover attached with set_parent() has to be detached before it is destroyed.
      popover->unparent();
      delete popover;
    });
  });
  // Emitted before popup() moves the keyboard focus into the menu, so a listener can still see
  // where it was.
  shown().emit(*popover);
  popover->popup();
  return popover;
}

// A row not yet laid out has height 0; the rectangle keeps at least one pixel. For x 40.7 in a row
// 32 high it is 40, 0, 1, 32.
Gdk::Rectangle PopupMenu::besideRow(const Gtk::Widget& row, double x) {
  return Gdk::Rectangle(static_cast<int>(x), 0, 1, std::max(1, row.get_height()));
}

// One signal serves all menus; it is made on first use.
sigc::signal<void(Gtk::Popover&)>& PopupMenu::shown() {
  static sigc::signal<void(Gtk::Popover&)> signal;
  return signal;
}

}  // namespace tvn
