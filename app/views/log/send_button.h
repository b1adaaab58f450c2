// The round button that saves the note being typed: an up arrow on a filled ink circle, with
// the save key in its tooltip. The composer that places it gives its action.
#pragma once

#include <functional>

#include <gtkmm/button.h>

namespace tvn {

class SendButton : public Gtk::Button {
 public:
  explicit SendButton(std::function<void()> action);
};

}  // namespace tvn
