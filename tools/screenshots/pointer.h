// The real pointer, moved as a hand would move it, for scenes that must not show a hover.
#pragma once

#include <gtkmm/window.h>

namespace tvn::shots {

// Moves the pointer across the window and out of it to the screen's far corner: the window
// then holds no hover, whatever an earlier scene left under the pointer or a window shown
// and hidden over it made the window believe. Does nothing off X11.
void movePointerAway(Gtk::Window& window);

}  // namespace tvn::shots
