// Real key presses and clicks through the X server's test extension, so that test typing takes the
// same road as a user's: X server, GDK, the host's capture-phase controller, the web view.
// The library is loaded at run time; without it (or without X11) `usable()` is false.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

namespace tvn::test {

class FakeKeyboard {
 public:
  FakeKeyboard();

  bool usable() const { return fake_ && motion_ && button_ && display_; }

  // Gives the window the X input focus and waits until GTK sees it active. Fails, saying
  // why, when the window is never mapped or never becomes active (another window, such as
  // a password prompt, holds the keyboard): typing then would go elsewhere. Use it as
  // ASSERT_TRUE(keyboard.focus(window)).
  ::testing::AssertionResult focus(Gtk::Window& window);

  // One press and release of a key named by its X key symbol name ("a", "Return").
  void tap(const std::string& keyName, bool control = false);
  // The same with modifier keys held, named by their key symbols ("Control_L", "Alt_L").
  void chord(const std::string& keyName, const std::vector<std::string>& modifiers);
  // Taps each character of lower-case letters, digits and spaces.
  void type(const std::string& text);

  // Moves the pointer to the middle of a shown widget and clicks its first button there,
  // holding the key named `held` ("Shift_L", "Control_L") when one is given.
  void click(Gtk::Widget& widget, const std::string& held = "");
  // Moves the pointer to a point of a shown widget, in the widget's own coordinates.
  void pointAt(Gtk::Widget& widget, double x, double y);

  // The pieces of a pointer drag: the pointer goes to a point of a shown widget given as
  // fractions of its width and height, and the first button (or another) goes down or up
  // there.
  void moveTo(Gtk::Widget& widget, double fx = 0.5, double fy = 0.5);
  void press(bool down, unsigned button = 1);

 private:
  using FakeKey = int (*)(void* display, unsigned keycode, int press, unsigned long delay);
  using FakeMotion = int (*)(void* display, int screen, int x, int y, unsigned long delay);
  using FakeButton = int (*)(void* display, unsigned button, int press, unsigned long delay);
  FakeKey fake_ = nullptr;
  FakeMotion motion_ = nullptr;
  FakeButton button_ = nullptr;
  void* display_ = nullptr;
};

}  // namespace tvn::test
