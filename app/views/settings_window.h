// The settings window. It opens once and is brought forward when asked again.
#pragma once

#include <gtkmm/window.h>

namespace tvn {

class AppModel;

class SettingsWindow : public Gtk::Window {
 public:
  explicit SettingsWindow(AppModel& model);

 private:
  AppModel& model_;
};

}  // namespace tvn
