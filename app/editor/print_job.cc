#include "editor/print_job.h"

#include <glibmm/main.h>

#include "model/app_model.h"

namespace tvn {
namespace {

constexpr double kMargin = 54;  // points, on every side

// The print settings of this process: each print starts from what the last one chose.
GtkPrintSettings*& sharedSettings() {
  static GtkPrintSettings* settings = gtk_print_settings_new();
  return settings;
}

GtkPageSetup* pageSetup() {
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_top_margin(setup, kMargin, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup, kMargin, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup, kMargin, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup, kMargin, GTK_UNIT_POINTS);
  return setup;
}

// Keeps what the user chose, and drops the reference held for the printing.
void onFinished(WebKitPrintOperation* operation, gpointer) {
  if (GtkPrintSettings* used = webkit_print_operation_get_print_settings(operation)) {
    g_object_unref(sharedSettings());
    sharedSettings() = gtk_print_settings_copy(used);
  }
  g_object_set_data(G_OBJECT(operation), "tvn-finished", GINT_TO_POINTER(1));
  g_object_unref(operation);
}

}  // namespace

void PrintJob::start(WebKitWebView* view, Gtk::Window* parent, const std::string& title) {
  if (!view) return;
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  GtkPrintSettings* settings = gtk_print_settings_copy(sharedSettings());
  // WebKit names the job after the page; the title reaches the dialog as the name of a
  // file printed to.
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME,
                         Commands::fileBase(title, "").c_str());
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  GtkPageSetup* setup = pageSetup();
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
  // One reference for the printing, which goes on after the dialog closes; dropped when it
  // finishes, or at once when the dialog is cancelled and nothing prints.
  g_object_ref(operation);
  gulong handler = g_signal_connect(operation, "finished", G_CALLBACK(onFinished), nullptr);
  // The dialog runs its own loop; started from the main loop, the command that asked for it
  // has returned first.
  GtkWindow* window = parent ? GTK_WINDOW(g_object_ref(parent->gobj())) : nullptr;
  Glib::signal_idle().connect_once([operation, window, handler] {
    auto response = webkit_print_operation_run_dialog(operation, window);
    if (window) g_object_unref(window);
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL &&
        !g_object_get_data(G_OBJECT(operation), "tvn-finished")) {
      g_signal_handler_disconnect(operation, handler);
      g_object_unref(operation);
    }
    g_object_unref(operation);
  });
}

}  // namespace tvn
