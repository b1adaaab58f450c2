#include "platform/gtk/hot_key.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "base/diag.h"

namespace tvn {
namespace {

struct Grab {
  bool registered = false;
  KeyCode code = 0;
  std::function<void()> onPress;
};

Grab& grab() {
  static Grab g;
  return g;
}

// Lock keys change the modifier state, so the key is grabbed with every combination of them.
constexpr unsigned kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kMods = ControlMask | Mod1Mask;

gboolean onXEvent(GdkX11Display*, gpointer xevent, gpointer) {
  auto* event = static_cast<XEvent*>(xevent);
  auto& g = grab();
  if (event->type == KeyPress && event->xkey.keycode == g.code &&
      (event->xkey.state & kMods) == kMods && g.onPress) {
    g.onPress();
    return TRUE;
  }
  return FALSE;
}

}  // namespace

bool HotKey::registerControlAltN(std::function<void()> onPress) {
  auto& g = grab();
  if (g.registered) return true;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) {
    diag("hot key: no X11 display; the Quick Note hot key is unavailable");
    return false;
  }
  Display* x = gdk_x11_display_get_xdisplay(display);
  Window root = DefaultRootWindow(x);
  g.code = XKeysymToKeycode(x, XK_n);
  if (!g.code) return false;
  // Another program (or another copy of this one) may hold the key already. The server then
  // answers the grab with an error, which GDK would otherwise take as fatal: trapped, it
  // leaves Quick Note to the `--quick-note` command.
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : kLockMasks)
    XGrabKey(x, g.code, kMods | lock, root, True, GrabModeAsync, GrabModeAsync);
  XSync(x, False);
  if (int error = gdk_x11_display_error_trap_pop(display)) {
    // No half grab that works only with some lock keys on: what was taken is given back.
    gdk_x11_display_error_trap_push(display);
    for (unsigned lock : kLockMasks) XUngrabKey(x, g.code, kMods | lock, root);
    gdk_x11_display_error_trap_pop_ignored(display);
    diag("hot key: Ctrl+Alt+N is held by another program (X error " + std::to_string(error) +
         "); Quick Note opens with `tavrin --quick-note`");
    return false;
  }
  g.onPress = std::move(onPress);
  g_signal_connect(display, "xevent", G_CALLBACK(onXEvent), nullptr);
  g.registered = true;
  return true;
}

bool HotKey::isRegistered() {
  return grab().registered;
}

}  // namespace tvn
