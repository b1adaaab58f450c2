#include "pointer.h"

#include <gtk/gtk.h>

// Xlib's macros clash with gtkmm's names, so it comes last.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace tvn::shots {

void movePointerAway(Gtk::Window& window) {
  GtkNative* native = GTK_NATIVE(window.gobj());
  GdkSurface* surface = gtk_native_get_surface(native);
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const int screen = DefaultScreen(x);
  // In and out again: the window sees the pointer enter and leave, and leaving clears the
  // hover of every widget in it.
  XWarpPointer(x, None, gdk_x11_surface_get_xid(surface), 0, 0, 0, 0, 1, 1);
  XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, DisplayWidth(x, screen) - 1,
               DisplayHeight(x, screen) - 1);
  XSync(x, False);
}

}  // namespace tvn::shots
