/*
 * Builds the whole chip once, in the constructor: a row with the label, the count and the cross
 * becomes the button's child, while the same pieces are gathered into the string for tests.
 * Nothing here alters a chip afterwards, so another state or count takes a new one.
 */
#include "views/log/chip.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {

Chip::Chip(const std::string& label, std::optional<std::int64_t> n, bool on, bool removable,
           std::function<void()> action)
    : on_(on), shown_(label) {
  add_css_class("tvn-chip");
  if (on) add_css_class("tvn-chip-on");
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  box->append(*Gtk::make_managed<Gtk::Label>(label));
  if (n) {
    auto* count = Gtk::make_managed<Gtk::Label>(L10n::number(*n));
    count->add_css_class("tvn-chip-count");
    count->set_opacity(0.7);
    box->append(*count);
    shown_ += " " + count->get_text();
  }
  if (removable && on) {
    auto* cross = Gtk::make_managed<Gtk::Image>();
    accessible::decorative(*cross);
    cross->set_from_icon_name("window-close-symbolic");
    cross->set_pixel_size(9);
    box->append(*cross);
    shown_ += " x";
  }
  set_child(*box);
  // A button whose child is a row says nothing of its own: it is named after its tag.
  accessible::label(*this, n ? label + " " + L10n::number(*n) : label);
  // A plain button has no selected state of its own to report, so it is told here, once, from
  // `on`; the -1 ends the list of states.
  gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_SELECTED,
                              on ? TRUE : FALSE, -1);
  // An empty action is allowed: the click then does nothing.
  signal_clicked().connect([action = std::move(action)] {
    if (action) action();
  });
}

}  // namespace tvn
