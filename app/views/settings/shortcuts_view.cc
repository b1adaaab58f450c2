#include "views/settings/shortcuts_view.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "model/shortcut_sheet.h"
#include "views/shared/cover_layer.h"
#include "views/shared/stylesheet.h"

namespace tvn {

// Closing takes this view away: it happens once the event that asked for it is over.
void ShortcutsView::close() {
  CoverLayer::later(model_, closeShortcuts);
}

ShortcutsView::ShortcutsView(AppModel& model) : model_(model) {
  CoverLayer::setUp(*this, backdrop_, [this] { close(); });

  floatingGlass(card_, 16);
  card_.add_css_class("tvn-shortcuts");
  card_.set_size_request(440, -1);
  card_.set_margin(24);
  card_.set_halign(Gtk::Align::CENTER);
  card_.set_valign(Gtk::Align::CENTER);

  auto* title = Gtk::make_managed<Gtk::Label>(t("mac.menu.keys"));
  title->add_css_class("tvn-shortcuts-title");
  card_.append(*title);

  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
  list->add_css_class("tvn-shortcuts-list");
  for (const auto& group :
       shortcutGroups(model_.commands.offeredOf(CommandTable::shared().surfaces().keys),
                      CommandTable::shared())) {
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_column_spacing(16);
    grid->set_row_spacing(7);
    auto& shown = rows_.emplace_back();
    int line = 0;
    for (const Cmd* command : group) {
      auto* keys = Gtk::make_managed<Gtk::Label>(command->keysDisplay());
      keys->set_size_request(96, -1);
      keys->set_xalign(1);
      keys->add_css_class("tvn-shortcut-keys");
      keys->add_css_class("tvn-secondary");
      auto* name = Gtk::make_managed<Gtk::Label>(t(command->label));
      name->set_xalign(0);
      name->set_hexpand(true);
      name->set_wrap(true);
      grid->attach(*keys, 0, line);
      grid->attach(*name, 1, line);
      shown.push_back({keys, name});
      ++line;
    }
    list->append(*grid);
  }
  // The sheet is as tall as its list where the window has room, and scrolls where it has
  // not, with a scroll bar that stays in sight: a list cut at the sheet's edge would read
  // as the whole of it.
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller->set_overlay_scrolling(false);
  scroller->set_propagate_natural_height(true);
  scroller->set_vexpand(true);
  scroller->set_child(*list);
  card_.append(*scroller);
  card_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  buttons->add_css_class("tvn-shortcuts-buttons");
  close_.set_label(t("app.action.close"));
  close_.add_css_class("suggested-action");
  close_.set_halign(Gtk::Align::END);
  close_.set_hexpand(true);
  close_.signal_clicked().connect([this] { close(); });
  buttons->append(close_);
  card_.append(*buttons);
  add_overlay(card_);

  // Escape and Return reach the sheet at once, without a click into it first.
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        if (key == GDK_KEY_Escape || key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) {
          close();
          return true;
        }
        return false;
      },
      false);
  add_controller(keys);
  close_.set_focusable(true);
  signal_map().connect([this] { close_.grab_focus(); });
}

}  // namespace tvn
