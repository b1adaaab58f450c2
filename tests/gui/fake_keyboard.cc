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

namespace {

// The X error of the last request, caught instead of ending the process.
int lastXError = 0;
int keepXError(Display*, XErrorEvent* event) {
  lastXError = event->error_code;
  return 0;
}

}  // namespace

::testing::AssertionResult FakeKeyboard::focus(Gtk::Window& window) {
  if (!usable()) return ::testing::AssertionFailure() << "no X display with the XTest library";
  auto* x = static_cast<Display*>(display_);
  auto* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  if (!surface) return ::testing::AssertionFailure() << "the window has no surface: not shown";
  if (!runUntil([&] { return gdk_surface_get_mapped(surface); }, 5000))
    return ::testing::AssertionFailure() << "the window was not mapped within 5 s";
  lastXError = 0;
  auto previous = XSetErrorHandler(keepXError);
  XSetInputFocus(x, gdk_x11_surface_get_xid(surface), RevertToParent, CurrentTime);
  XSync(x, False);
  XSetErrorHandler(previous);
  if (lastXError != 0)
    return ::testing::AssertionFailure()
           << "the X server refused the input focus (error " << lastXError << ")";
  if (!runUntil([&] { return window.is_active(); }, 3000)) {
    Window holder = 0;
    int revert = 0;
    XGetInputFocus(x, &holder, &revert);
    return ::testing::AssertionFailure()
           << "the window did not become active within 3 s; X window 0x" << std::hex << holder
           << " holds the keyboard (a password prompt of the keyring?)";
  }
  return ::testing::AssertionSuccess();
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

}  // namespace tvn::test
