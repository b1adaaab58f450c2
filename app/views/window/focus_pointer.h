// Hands every pointer move and left press in the main window to the model before any widget
// sees it: the toolkit's stand-in for an application-wide event monitor. It only translates
// the toolkit's events (how far from the top, how far moved); the rules they feed, the
// focus-mode chrome and the end of typing, are the model's.
#pragma once

#include <optional>

#include <gdkmm/event.h>
#include <gtkmm/window.h>

namespace tvn {

class AppModel;
class WindowPort;

class FocusPointer {
 public:
  FocusPointer(Gtk::Window& window, const WindowPort& port, AppModel& model);

 private:
  bool onEvent(const Glib::RefPtr<const Gdk::Event>& event);

  Gtk::Window& window_;
  const WindowPort& port_;
  AppModel& model_;
  // The last pointer position in the window; none after the pointer left it, so that coming
  // back in elsewhere is not counted as travel.
  std::optional<std::pair<double, double>> last_;
};

}  // namespace tvn
