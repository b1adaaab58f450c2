/*
 * Injects key, button and pointer events into the X server through functions looked up at run
 * time, so the tests don't link the XTest library. The constructor fills the function pointers and
 * the display; apart from focus(), the methods use them unchecked, so usable() must hold first.
 * Injected keys go to whichever window has the input focus, which is why focus() comes before
 * typing. Events are flushed but not awaited: a test has to run the main loop until their effect
 * shows.
 */
#include "fake_keyboard.h"

#include <dlfcn.h>

#include "gui_support.h"

// Xlib's macros clash with gtkmm's names, so it comes last.
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

namespace tvn::test {

FakeKeyboard::FakeKeyboard() {
  // The library stays open, because the pointers taken from it are used for as long as the object
  // lives.
  if (void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL)) {
    fake_ = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
    motion_ = reinterpret_cast<FakeMotion>(dlsym(lib, "XTestFakeMotionEvent"));
    button_ = reinterpret_cast<FakeButton>(dlsym(lib, "XTestFakeButtonEvent"));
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
  // Xlib buffers requests and reports errors later. Waiting for the server here brings an error of
  // XSetInputFocus to keepXError before the previous handler is put back.
  XSync(x, False);
  XSetErrorHandler(previous);
  if (lastXError != 0)
    return ::testing::AssertionFailure()
           << "the X server refused the input focus (error " << lastXError << ")";
  // The server's consent is not enough: GTK learns of the focus from an event, which only the
  // running main loop delivers.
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
  // XTest takes key codes, which carry no shift level: "A" would press the same key as "a".
  KeyCode key = XKeysymToKeycode(x, XStringToKeysym(keyName.c_str()));
  if (control) fake_(x, ctrl, True, 0);
  fake_(x, key, True, 0);
  fake_(x, key, False, 0);
  if (control) fake_(x, ctrl, False, 0);
  XFlush(x);
}

void FakeKeyboard::pointAt(Gtk::Widget& widget, double atX, double atY) {
  auto* x = static_cast<Display*>(display_);
  auto* native = gtk_widget_get_native(widget.gobj());
  double wx = 0, wy = 0, sx = 0, sy = 0;
  // Coordinates go from the widget to its native, then to the surface by adding the transform,
  // then to the root window. With wx 100 and sx 14, the surface x is 114.
  gtk_widget_translate_coordinates(widget.gobj(), GTK_WIDGET(native), atX, atY, &wx, &wy);
  gtk_native_get_surface_transform(native, &sx, &sy);
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(x, gdk_x11_surface_get_xid(gtk_native_get_surface(native)),
                        DefaultRootWindow(x), int(wx + sx), int(wy + sy), &rootX, &rootY, &child);
  // Screen -1 stands for the one the pointer is on.
  motion_(x, -1, rootX, rootY, 0);
  XFlush(x);
}

void FakeKeyboard::moveTo(Gtk::Widget& widget, double fx, double fy) {
  pointAt(widget, widget.get_width() * fx, widget.get_height() * fy);
}

void FakeKeyboard::press(bool down, unsigned button) {
  auto* x = static_cast<Display*>(display_);
  button_(x, button, down ? True : False, 0);
  XFlush(x);
}

void FakeKeyboard::click(Gtk::Widget& widget, const std::string& held) {
  auto* x = static_cast<Display*>(display_);
  moveTo(widget);
  // No valid key code is 0, so 0 can mean that no modifier is held; an unknown key name gives 0 as
  // well.
  KeyCode modifier = held.empty() ? 0 : XKeysymToKeycode(x, XStringToKeysym(held.c_str()));
  if (modifier) fake_(x, modifier, True, 0);
  button_(x, 1, True, 0);
  button_(x, 1, False, 0);
  if (modifier) fake_(x, modifier, False, 0);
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
  // Released in reverse, as nested presses: Control_L then Alt_L go down, Alt_L then Control_L
  // come up.
  for (auto code = held.rbegin(); code != held.rend(); ++code) fake_(x, *code, False, 0);
  XFlush(x);
}

void FakeKeyboard::type(const std::string& text) {
  // Letters and digits are their own key symbol names, but a blank is called "space".
  for (char c : text) tap(c == ' ' ? "space" : std::string(1, c));
}

}  // namespace tvn::test
