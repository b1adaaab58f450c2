// The settings' About pane: the application's icon, name and version.
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace tvn {

class AboutPane : public Gtk::Box {
 public:
  AboutPane();

  // "1.4.2 (87)": the release and its build, "?" for either that is unknown.
  static std::string version();

  Gtk::Label& versionLabel() { return version_; }

 private:
  Gtk::Image icon_;
  Gtk::Label name_;
  Gtk::Label version_;
};

}  // namespace tvn
