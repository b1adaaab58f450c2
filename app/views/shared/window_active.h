// Follows the window holding a widget: `active` runs each time that window becomes active.
// Call it once the widget is realized (it has a window then); `held` keeps the connection
// and is replaced on each call, so the caller drops it when it goes away.
#pragma once

#include <functional>

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace tvn {

inline void followWindowActive(Gtk::Widget& widget, sigc::connection& held,
                               std::function<void()> active) {
  held.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(widget.get_root());
  if (!window) return;
  held = window->property_is_active().signal_changed().connect([window, active] {
    if (window->is_active()) active();
  });
}

}  // namespace tvn
