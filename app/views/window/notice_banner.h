// The notice at the foot of the main window: the model's notice text and, when the notice
// can be undone, an undo button. It slides up from the bottom edge with a fade while a
// notice is set and goes the same way. A click on the banner dismisses the notice and keeps
// its undo; the undo button hides the notice, forgets the undo, then runs it, once. How long
// a notice stays is the model's.
#pragma once

#include <functional>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include "views/shared/width_cap.h"

namespace tvn {

class AppModel;

class NoticeBanner : public Gtk::Revealer {
 public:
  explicit NoticeBanner(AppModel& model);

  // What the banner shows now, for the window's tests.
  const Gtk::Label& text() const { return text_; }
  // Null while the notice has no undo.
  Gtk::Button* undoButton() { return undo_.get(); }

 private:
  void follow();

  AppModel& model_;
  Gtk::Revealer fader_;
  Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 12};
  WidthCap cap_{row_, 460};
  Gtk::Label text_;
  std::unique_ptr<Gtk::Button> undo_;
};

}  // namespace tvn
