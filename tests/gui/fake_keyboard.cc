#include "fake_keyboard.h"

#include <dlfcn.h>

#include "gui_support.h"

// Xlib's macros clash with gtkmm's names, so it comes last.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace tvn::test {

FakeKeyboard::FakeKeyboard() {
  if (void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL)) {
    fake_ = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
  }
  auto* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) display_ = gdk_x11_display_get_xdisplay(display);
}

void FakeKeyboard::focus(Gtk::Window& window) {
  auto* x = static_cast<Display*>(display_);
  auto* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  runUntil([&] { return gdk_surface_get_mapped(surface); });
  XSetInputFocus(x, gdk_x11_surface_get_xid(surface), RevertToParent, CurrentTime);
  XFlush(x);
  runUntil([&] { return window.is_active(); }, 3000);
}

void FakeKeyboard::tap(const std::string& keyName, bool control) {
  auto* x = static_cast<Display*>(display_);
  KeyCode ctrl = XKeysymToKeycode(x, XStringToKeysym("Control_L"));
  KeyCode key = XKeysymToKeycode(x, XStringToKeysym(keyName.c_str()));
  if (control) fake_(x, ctrl, True, 0);
  fake_(x, key, True, 0);
  fake_(x, key, False, 0);
  if (control) fake_(x, ctrl, False, 0);
  XFlush(x);
}

void FakeKeyboard::chord(const std::string& keyName, const std::vector<std::string>& modifiers) {
  auto* x = static_cast<Display*>(display_);
  std::vector<KeyCode> held;
  for (const auto& name : modifiers)
    held.push_back(XKeysymToKeycode(x, XStringToKeysym(name.c_str())));
  KeyCode key = XKeysymToKeycode(x, XStringToKeysym(keyName.c_str()));
  for (KeyCode code : held) fake_(x, code, True, 0);
  fake_(x, key, True, 0);
  fake_(x, key, False, 0);
  for (auto code = held.rbegin(); code != held.rend(); ++code) fake_(x, *code, False, 0);
  XFlush(x);
}

void FakeKeyboard::type(const std::string& text) {
  for (char c : text) tap(c == ' ' ? "space" : std::string(1, c));
}

}  // namespace tvn::test
