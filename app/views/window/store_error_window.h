// The window shown instead of the main window when the drafts database cannot be used: it
// says why and which file, and its one button quits. Nothing here touches the file: the
// user's drafts stay exactly as they were for them (or a support person) to look at.
#pragma once

#include <filesystem>
#include <string>

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace tvn {

class StoreErrorWindow : public Gtk::ApplicationWindow {
 public:
  StoreErrorWindow(const std::string& reason, const std::filesystem::path& file);

  // The texts it shows, for tests.
  std::string message() const { return message_.get_text(); }
  std::string fileLine() const { return file_.get_text(); }
  Gtk::Button& quitButton() { return quit_; }

 private:
  Gtk::Box box_{Gtk::Orientation::VERTICAL, 12};
  Gtk::Label message_;
  Gtk::Label file_;
  Gtk::Button quit_;
};

}  // namespace tvn
