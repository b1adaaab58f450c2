// The main window: title, default and minimum size, and the place where the editor and the
// library views go. It tells the model about itself through WindowPort, attaching itself when
// it is shown, and feeds its pointer events to the model through FocusPointer.
#pragma once

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/picture.h>

#include "model/window_port.h"
#include "views/focus_pointer.h"

namespace tvn {

class AppModel;

class MainWindow : public Gtk::ApplicationWindow, public WindowPort {
 public:
  explicit MainWindow(AppModel& model);
  ~MainWindow() override;

  // The container that shows the editor's web view.
  Gtk::Box& editorPane() { return editorPane_; }

  bool isVisible() const override { return get_visible(); }
  void present() override { Gtk::Window::present(); }
  bool isFullScreen() const override { return const_cast<MainWindow*>(this)->is_fullscreen(); }
  void setFullScreen(bool on) override { on ? fullscreen() : unfullscreen(); }
  double screenWidth() const override;
  void focusEditorView() override;

 private:
  AppModel& model_;
  Gtk::Overlay overlay_;
  Gtk::Box editorPane_{Gtk::Orientation::VERTICAL};
  FocusPointer pointer_;
  // Last run's picture of the editor, shown over the page until the page has loaded.
  Gtk::Picture snapshot_;

  void showLaunchSnapshot();
};

}  // namespace tvn
