/*
 * Turns the model's entries for a draft into a menu and a group of actions whose names match, then
 * shows both in a popover. Each menu item finds its action by name through the group inserted on
 * the popover, so the two have to be built together and under the same prefix. The popover is
 * owned by hand and lives until just after it closes.
 */
#include "views/doc_menu.h"

#include <giomm/menuitem.h>
#include <giomm/simpleaction.h>
#include <giomm/themedicon.h>
#include <glibmm/main.h>

#include "model/doc_menu_entries.h"
#include "views/menu_items.h"

namespace tvn {
namespace {

// Entry n runs "doc.n", entry m of a submenu "doc.n-m"; a checked entry is a stateful
// action, which the menu draws with a check mark.
Glib::RefPtr<Gio::MenuItem> item(const ActionItem& entry, const std::string& name,
                                 Gio::SimpleActionGroup& actions) {
  auto action =
      entry.checked ? Gio::SimpleAction::create_bool(name, true) : Gio::SimpleAction::create(name);
  action->set_enabled(entry.enabled);
  action->signal_activate().connect([handler = entry.handler](const Glib::VariantBase&) {
    if (handler) handler();
  });
  actions.add_action(action);
  // The group holds the bare name and the item the prefixed one: the second entry of a submenu at
  // index 4 is added as "4-1" and called as "doc.4-1".
  auto made = Gio::MenuItem::create(entry.title, std::string(DocMenu::kGroup) + "." + name);
  if (entry.icon) made->set_icon(Gio::ThemedIcon::create(*entry.icon));
  return made;
}

// Appends the entries to `menu`, dividers starting new sections.
template <typename Entry, typename Add>
void sections(const std::vector<Entry>& entries, const Glib::RefPtr<Gio::Menu>& menu,
              bool (*isDivider)(const Entry&), Add add) {
  // A section is appended only once it has items, so a divider at the start, at the end or next to
  // another leaves no blank section. The index passed on counts dividers too: for an entry, a
  // divider and an entry, the actions are numbered 0 and 2.
  auto section = Gio::Menu::create();
  for (size_t n = 0; n < entries.size(); ++n) {
    if (isDivider(entries[n])) {
      if (section->get_n_items() > 0) menu->append_section(section);
      section = Gio::Menu::create();
      continue;
    }
    add(*section, entries[n], n);
  }
  if (section->get_n_items() > 0) menu->append_section(section);
}

}  // namespace

DocMenu DocMenu::build(AppModel& model, const DocRow& doc, bool sidebar, const SideGroup& group) {
  DocMenu built{Gio::Menu::create(), Gio::SimpleActionGroup::create()};
  const auto entries = docMenuEntries(model, doc, sidebar, group);
  sections<DocMenuEntry>(
      entries, built.menu, [](const DocMenuEntry& e) { return e.item.separator; },
      [&](Gio::Menu& section, const DocMenuEntry& entry, size_t n) {
        if (entry.submenu.empty()) {
          section.append_item(item(entry.item, std::to_string(n), *built.actions));
          return;
        }
        auto submenu = Gio::Menu::create();
        sections<ActionItem>(
            entry.submenu, submenu, [](const ActionItem& e) { return e.separator; },
            [&](Gio::Menu& inner, const ActionItem& sub, size_t m) {
              inner.append_item(
                  item(sub, std::to_string(n) + "-" + std::to_string(m), *built.actions));
            });
        // Of an entry with a submenu only the title is used; it gets no action of its own, so its
        // handler and enabled state play no part.
        section.append_submenu(entry.item.title, submenu);
      });
  return built;
}

Gtk::PopoverMenu* DocMenu::pop(AppModel& model, const DocRow& doc, bool sidebar,
                               const SideGroup& group, Gtk::Widget& parent,
                               std::optional<Gdk::Rectangle> at) {
  // A parent outside a window has nowhere to show a popover, so callers must expect null.
  if (!parent.get_root()) return nullptr;
  auto built = build(model, doc, sidebar, group);
  // Not a managed widget: set_parent ties it to the parent without a container that would remove
  // it, so the closed handler has to unparent it before deleting it.
  auto* popover = new Gtk::PopoverMenu(built.menu);
  popover->insert_action_group(kGroup, built.actions);
  popover->set_has_arrow(false);
  popover->set_halign(Gtk::Align::START);
  popover->set_parent(parent);
  if (at) popover->set_pointing_to(*at);
  popover->signal_closed().connect([popover] {
    // The chosen entry's action runs first; then the menu goes.
    Glib::signal_idle().connect_once([popover] {
      popover->unparent();
      delete popover;
    });
  });
  PopupMenu::shown().emit(*popover);
  popover->popup();
  return popover;
}

}  // namespace tvn
