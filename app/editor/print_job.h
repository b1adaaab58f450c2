// Printing the editor page: a print dialog of the desktop, then WebKit's own print operation
// with what the user chose there, with the margins drafts print with and the settings the
// user chose last time in this process.
#pragma once

#include <string>

#include <gtk/gtk.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

namespace tvn {

class PrintJob {
 public:
  PrintJob() = delete;

  // Shows the print dialog for the page, attached to `parent`, and prints what the user
  // confirms; returns at once. `title` names the job, the printed document and the file a
  // print to a file is offered to go to (in the folder the last such print went to).
  static void start(WebKitWebView* view, Gtk::Window* parent, const std::string& title);

  // The settings the next print starts from, as a print in this process leaves them.
  static void remember(GtkPrintSettings* settings);
};

}  // namespace tvn
