// The question asked before the application reopens in another language, as a message
// dialog: on the main window while it is shown, else on its own, modal for the application.
#pragma once

#include <functional>

#include <gtkmm/window.h>

#include "model/language_change.h"

namespace tvn {

class LanguageAlert {
 public:
  LanguageAlert() = delete;

  // Shows the question; confirmed runs when the confirming button is chosen, and nothing
  // happens on the cancelling button or when the dialog is closed.
  static void ask(Gtk::Window* over, const Question& question, std::function<void()> confirmed);
};

}  // namespace tvn
