/*
 * Offers the bulk actions that suit the current filter and the chosen drafts, and passes each to
 * the library or back to the page. An update works out the list of actions and compares it with
 * the buttons on show, then either rebuilds the row or only relabels it. The chosen drafts are
 * asked of the page anew at each click, so a button never acts on a choice remembered from when it
 * was made.
 */
#include "views/drafts/drafts_bulk_bar.h"

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {
namespace {

using DraftsList::BulkAction;

// How an action looks on the bar. The label is a translation key, to be passed through t() before
// it is shown.
struct Look {
  const char* icon;  // null: text only
  const char* label;
  bool danger;
};

Look lookOf(BulkAction action) {
  switch (action) {
    case BulkAction::pin:
      return {"view-pin-symbolic", "library.action.pin", false};
    case BulkAction::unpin:
      return {"tvn-unpin-symbolic", "library.action.unpin", false};
    case BulkAction::archive:
      return {"package-x-generic-symbolic", "library.action.archive", false};
    case BulkAction::unarchive:
      return {"edit-undo-symbolic", "library.action.unarchive", false};
    case BulkAction::trash:
      return {"user-trash-symbolic", "library.action.trash", true};
    case BulkAction::restore:
      return {"edit-undo-symbolic", "library.action.restore", false};
    case BulkAction::deleteForever:
      return {nullptr, "library.action.delete_forever", true};
    case BulkAction::folder:
      return {"folder-symbolic", "app.folder.move_to", false};
  }
  // Reached only by a value outside the enum, since each action returns above.
  return {nullptr, "", false};
}

// Builds the content of a button. The box is managed, so the widget that takes it as a child owns
// it. The icons are marked decorative and the button's child is a box, not plain text, so callers
// also set the accessible label themselves.
Gtk::Widget& barLabel(const char* icon, const std::string& text, bool chevron) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  if (icon) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    accessible::decorative(*image);
    image->set_from_icon_name(icon);
    row->append(*image);
  }
  row->append(*Gtk::make_managed<Gtk::Label>(text));
  if (chevron) {
    auto* down = Gtk::make_managed<Gtk::Image>();
    accessible::decorative(*down);
    down->set_from_icon_name("pan-down-symbolic");
    down->add_css_class("tvn-tertiary");
    row->append(*down);
  }
  return *row;
}

Gtk::Separator& separator() {
  auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::VERTICAL);
  line->add_css_class("tvn-bar-sep");
  return *line;
}

}  // namespace

DraftsBulkBar::DraftsBulkBar(AppModel& model, Page page)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 2), model_(model), page_(std::move(page)) {
  add_css_class("tvn-bulk-bar");
  count_.add_css_class("tvn-bulk-count");
  append(count_);
  append(separator());
  append(buttons_);
  append(separator());
  cancel_.set_child(barLabel(nullptr, t("app.action.cancel"), false));
  accessible::label(cancel_, t("app.action.cancel"));
  cancel_.set_has_frame(false);
  cancel_.add_css_class("tvn-bar-button");
  cancel_.signal_clicked().connect([this] { page_.cancel(); });
  append(cancel_);

  // The folder menu's entries name these actions; each acts on the chosen drafts as they
  // stand when the entry is chosen.
  auto group = Gio::SimpleActionGroup::create();
  // The parameter is the folder's uid as a string, which lets one action serve every folder in the
  // menu. The declared type has to match the target set in folderMenu, and the cast below relies
  // on it.
  auto moveTo = Gio::SimpleAction::create("move-to", Glib::VARIANT_TYPE_STRING);
  moveTo->signal_activate().connect([this](const Glib::VariantBase& target) {
    const auto folder = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(target).get();
    model_.library.moveMany(DraftsList::uids(page_.chosenRows()), folder.raw());
  });
  group->add_action(moveTo);
  group->add_action("move-out", [this] {
    // No folder as the destination takes the drafts out of the one they are in.
    model_.library.moveMany(DraftsList::uids(page_.chosenRows()), std::nullopt);
  });
  insert_action_group("bulk", group);
}

void DraftsBulkBar::update() {
  const auto chosen = page_.chosenRows();
  // The number comes from the library's whole choice, while the actions below are worked out from
  // the rows the page returns, so the two need not cover the same drafts.
  count_.set_text(t("library.selected", {}, static_cast<int64_t>(model_.library.chosen().size())));
  const auto actions = DraftsList::bulkActions(model_.library.draftsFilter(), chosen,
                                               !model_.library.folders().empty());
  // The buttons stay while the filter's set stays (a click may still be running in one);
  // pin and unpin share a button whose label changes.
  auto slot = [](BulkAction a) { return a == BulkAction::unpin ? BulkAction::pin : a; };
  // Compares by position with pin and unpin counted as equal. Going from pin, archive, trash to
  // unpin, archive, trash keeps all three buttons and changes only the first label; a different
  // length or order rebuilds the row.
  bool same = actions.size() == shown_.size();
  for (size_t i = 0; same && i < actions.size(); ++i)
    same = slot(actions[i]) == slot(shown_[i].first);
  if (!same) {
    while (auto* child = buttons_.get_first_child()) buttons_.remove(*child);
    // The pointers refer to the widgets just removed, so they are dropped together with them.
    shown_.clear();
    for (auto action : actions) {
      Gtk::Widget& widget = make(action);
      buttons_.append(widget);
      shown_.emplace_back(action, &widget);
    }
  }
  // After a rebuild the lists already agree and this does nothing. Otherwise only the pin button
  // can differ.
  for (size_t i = 0; i < actions.size(); ++i) {
    if (shown_[i].first == actions[i]) continue;
    shown_[i].first = actions[i];
    const Look look = lookOf(actions[i]);
    // The cast holds because only pin and unpin get this far, and make gives both a plain button;
    // the folder action's widget is a menu button.
    static_cast<Gtk::Button*>(shown_[i].second)
        ->set_child(barLabel(look.icon, t(look.label), false));
    accessible::label(*shown_[i].second, t(look.label));
  }
}

Glib::RefPtr<Gio::Menu> DraftsBulkBar::folderMenu() {
  auto menu = Gio::Menu::create();
  auto folders = Gio::Menu::create();
  for (const auto& f : model_.library.folders()) {
    auto item = Gio::MenuItem::create(f.name.empty() ? t("app.folder.untitled") : f.name, "");
    // The uid travels as a separate target value and not inside the action's name, so its
    // characters need no escaping.
    item->set_action_and_target("bulk.move-to", Glib::Variant<Glib::ustring>::create(f.uid));
    folders->append_item(item);
  }
  menu->append_section(folders);
  // The entry that takes drafts out of a folder has a section of its own, added only when the
  // chosen rows call for it.
  if (DraftsList::offersRemoval(page_.chosenRows())) {
    auto out = Gio::Menu::create();
    out->append(t("app.folder.remove"), "bulk.move-out");
    menu->append_section(out);
  }
  return menu;
}

Gtk::Widget& DraftsBulkBar::make(BulkAction action) {
  const Look look = lookOf(action);
  std::string text = t(look.label);
  // The ellipsis tells that a question follows: this action asks the page to confirm before
  // anything is deleted.
  if (action == BulkAction::deleteForever) text += "\u2026";
  if (action == BulkAction::folder) {
    auto* menu = Gtk::make_managed<Gtk::MenuButton>();
    menu->set_child(barLabel(look.icon, text, true));
    accessible::label(*menu, text);
    menu->set_has_frame(false);
    menu->set_always_show_arrow(false);
    menu->add_css_class("tvn-bar-menu");
    // The menu lists the folders as they are when it opens: a popover of thousands of
    // entries is not made again each time the choice changes.
    menu->set_create_popup_func([this, menu] { menu->set_menu_model(folderMenu()); });
    return *menu;
  }
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_child(barLabel(look.icon, text, false));
  accessible::label(*button, text);
  button->set_has_frame(false);
  button->add_css_class("tvn-bar-button");
  if (look.danger) button->add_css_class("tvn-danger");
  // The action is captured when the button is made and stays the same when update relabels pin as
  // unpin. That makes no difference, as run treats the two alike.
  button->signal_clicked().connect([this, action] { run(action); });
  return *button;
}

void DraftsBulkBar::run(BulkAction action) {
  // A copy of the chosen uids, taken first: the operations reload the list as they go.
  const std::vector<std::string> uids = DraftsList::uids(page_.chosenRows());
  Library& library = model_.library;
  switch (action) {
    case BulkAction::pin:
    case BulkAction::unpin:
      // The library is not told which way to go, only which drafts; both labels lead to the same
      // call.
      library.pinMany(uids);
      break;
    case BulkAction::archive:
      library.archiveMany(uids, true, false);
      break;
    case BulkAction::unarchive:
      library.archiveMany(uids, false, false);
      break;
    case BulkAction::trash:
      library.trashMany(uids);
      break;
    case BulkAction::restore:
      library.restoreMany(uids, false);
      break;
    case BulkAction::deleteForever:
      // The uids gathered above are not passed on here: the page asks first and works from its own
      // choice.
      page_.confirmDelete();
      break;
    case BulkAction::folder:
      // The folder button opens a menu, whose entries reach the library through the "bulk"
      // actions, so there is nothing to run.
      break;
  }
}

// Looks for the action as currently labelled: while the shared button reads unpin, asking for pin
// gives null. The pointer holds only until an update rebuilds the row.
Gtk::Widget* DraftsBulkBar::button(BulkAction action) {
  for (auto& [shown, widget] : shown_)
    if (shown == action) return widget;
  return nullptr;
}

}  // namespace tvn
