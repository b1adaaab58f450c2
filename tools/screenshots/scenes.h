// The scenes the screenshots show. A scene drives the model (and, where the model has no
// handle for it, the window's own actions) into one state of the main window; the program
// then waits for the window to settle and saves a picture of it. A new view adds a row to
// the table in scenes.cc.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/window.h>

namespace tvn {
class AppModel;
}

namespace tvn::shots {

struct Scene {
  std::string name;  // the picture's file name, before "-light.png" or "-dark.png"
  // Returns false when the scene cannot be shown (it says why on the log); no picture
  // is then taken.
  std::function<bool(AppModel& model, Gtk::Window& window)> enter;
  // The window to take when it is not the main window (a settings or sheet window); null
  // when there is none to take.
  std::function<Gtk::Window*(Gtk::Window& main)> target = nullptr;
};

const std::vector<Scene>& scenes();

// Takes back what any scene did: the editor's route, no notice, no popover, sheet or
// settings window open, signed out with no plan or usage known, the log unfiltered with an
// empty composer, and the pointer off the window.
void resetScene(AppModel& model, Gtk::Window& window);

}  // namespace tvn::shots
