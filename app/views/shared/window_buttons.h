// The close button (and minimize and maximize, where the desktop shows them) of a window that
// is hidden and shown again.
#pragma once

#include <gtkmm/headerbar.h>
#include <gtkmm/window.h>

namespace tvn {

// gtkmm takes a hidden window out of its application, and the application puts it back when
// it shows again. Meanwhile the title bar's buttons that run the window's own actions count
// those actions as gone and stay greyed out, so the close button of a reopened window does
// nothing. Made afresh each time the window rejoins, they find the actions again.
void keepWindowButtons(Gtk::Window& window, Gtk::HeaderBar& bar);

}  // namespace tvn
