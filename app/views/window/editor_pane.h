// The editor's layer of the detail column: the paper, the editor's one web view, last
// launch's picture of the page until the page has loaded, and across the top of an archived
// draft a bar with a button that brings it back. It never makes or drops the web view: on
// other routes it only stops showing it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/picture.h>

namespace tvn {

class AppModel;

class EditorPane : public Gtk::Box {
 public:
  explicit EditorPane(AppModel& model);

  // Where the web view's holder goes.
  Gtk::Box& viewSlot() { return viewSlot_; }
  // For the window's tests.
  Gtk::Box& archivedBar() { return bar_; }
  Gtk::Button& unarchiveButton() { return unarchive_; }
  Gtk::Picture& snapshot() { return snapshot_; }

 private:
  void refreshSnapshot();
  void refreshBar();

  AppModel& model_;
  Gtk::Box bar_{Gtk::Orientation::HORIZONTAL, 10};
  Gtk::Image barIcon_;
  Gtk::Label barText_;
  Gtk::Button unarchive_;
  Gtk::Overlay layers_;
  Gtk::Box viewSlot_{Gtk::Orientation::VERTICAL};
  Gtk::Picture snapshot_;
};

}  // namespace tvn
