// Printing the editor page through WebKit's own print operation, with the margins drafts
// print with and the settings the user chose last time in this process.
#pragma once

#include <string>

#include <gtkmm/window.h>
#include <webkit/webkit.h>

namespace tvn {

class PrintJob {
 public:
  PrintJob() = delete;

  // Shows the print dialog for the page, attached to `parent`, once the main loop turns, and
  // prints what the user confirms. `title` names the job and a printed-to file.
  static void start(WebKitWebView* view, Gtk::Window* parent, const std::string& title);
};

}  // namespace tvn
