// A typist at the X server: key presses sent through its test extension to the window that
// holds the input focus, as a user's reach a program, and played out by the server itself at
// the pace asked for. Each call returns at once; its presses come after those of the calls
// before. The extension's library is loaded at run time; without it `usable()` is false.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

// Last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>

namespace tvn::testing {

class XTypist {
 public:
  XTypist() {
    if (void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL))
      fake_ = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
    if (fake_) x_ = XOpenDisplay(nullptr);
  }
  ~XTypist() {
    if (x_) XCloseDisplay(x_);
  }
  XTypist(const XTypist&) = delete;
  XTypist& operator=(const XTypist&) = delete;

  bool usable() const { return x_ != nullptr; }

  // Gives `window` the input focus; false when the server refused it.
  bool focus(::Window window) {
    refused_ = 0;
    auto previous = XSetErrorHandler(&XTypist::keepError);
    XSetInputFocus(x_, window, RevertToParent, CurrentTime);
    XSync(x_, False);
    XSetErrorHandler(previous);
    return refused_ == 0;
  }

  // Lower-case letters, digits, spaces and line breaks (Return): `pause` milliseconds before
  // the first press, `each` before every later one.
  void type(const std::string& text, unsigned long each, unsigned long pause = 0) {
    unsigned long delay = pause;
    for (char c : text) {
      const KeyCode key = code(c == ' ' ? "space" : c == '\n' ? "Return" : std::string(1, c));
      fake_(x_, key, True, delay);
      fake_(x_, key, False, 0);
      delay = each;
    }
    XFlush(x_);
  }

  // A key with modifier keys held ("Control_L"), `pause` milliseconds after what came before.
  void chord(const std::string& keyName, const std::vector<std::string>& modifiers,
             unsigned long pause) {
    unsigned long delay = pause;
    for (const auto& name : modifiers) {
      fake_(x_, code(name), True, delay);
      delay = 0;
    }
    fake_(x_, code(keyName), True, delay);
    fake_(x_, code(keyName), False, 0);
    for (auto name = modifiers.rbegin(); name != modifiers.rend(); ++name)
      fake_(x_, code(*name), False, 0);
    XFlush(x_);
  }

 private:
  using FakeKey = int (*)(Display*, unsigned keycode, int press, unsigned long delay);

  KeyCode code(const std::string& name) const {
    return XKeysymToKeycode(x_, XStringToKeysym(name.c_str()));
  }
  static int keepError(Display*, XErrorEvent* event) {
    refused_ = event->error_code;
    return 0;
  }

  FakeKey fake_ = nullptr;
  Display* x_ = nullptr;
  static inline int refused_ = 0;
};

}  // namespace tvn::testing
