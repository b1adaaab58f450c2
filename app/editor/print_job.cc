#include "editor/print_job.h"

#include <gtk/gtkunixprint.h>

#include <nlohmann/json.hpp>

#include "model/commands.h"

namespace tvn {
namespace {

constexpr double kMargin = 54;  // points, on every side

// The print settings of this process: each print starts from what the last one chose.
GtkPrintSettings*& sharedSettings() {
  static GtkPrintSettings* settings = gtk_print_settings_new();
  return settings;
}

void withMargins(GtkPageSetup* setup) {
  gtk_page_setup_set_top_margin(setup, kMargin, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup, kMargin, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup, kMargin, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup, kMargin, GTK_UNIT_POINTS);
}

// The last print's choices for a print of `title`. A print to a file went to a file named
// after the draft printed then; this one is offered a file named after its own draft, in the
// same folder, so that printing another draft never writes over the earlier file unasked.
GtkPrintSettings* settingsFor(const std::string& title) {
  GtkPrintSettings* settings = gtk_print_settings_copy(sharedSettings());
  if (const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI)) {
    GFile* file = g_file_new_for_uri(uri);
    GFile* folder = g_file_get_parent(file);
    char* path = folder ? g_file_get_path(folder) : nullptr;
    if (path) gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, path);
    g_free(path);
    if (folder) g_object_unref(folder);
    g_object_unref(file);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, nullptr);
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME,
                         Commands::fileBase(title, "").c_str());
  return settings;
}

// Keeps what the user chose, and drops the reference held for the printing.
void onFinished(WebKitPrintOperation* operation, gpointer) {
  if (GtkPrintSettings* used = webkit_print_operation_get_print_settings(operation))
    PrintJob::remember(used);
  g_object_unref(operation);
}

void onResponse(GtkDialog* dialog, int response, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  auto* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
  GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(chooser);
  if (response == GTK_RESPONSE_OK && printer) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(chooser);
    gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    GtkPageSetup* setup = gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(chooser));
    withMargins(setup);
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(settings);
    g_object_unref(setup);
    // The operation's reference is dropped once it finishes ("failed" is followed by it).
    g_signal_connect(operation, "finished", G_CALLBACK(onFinished), nullptr);
    webkit_print_operation_print(operation);
  }
  gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace

void PrintJob::remember(GtkPrintSettings* settings) {
  GtkPrintSettings* kept = gtk_print_settings_copy(settings);
  g_object_unref(sharedSettings());
  sharedSettings() = kept;
}

void PrintJob::start(WebKitWebView* view, Gtk::Window* parent, const std::string& title) {
  if (!view) return;
  // The printed document takes its title from the page's; the page is titled after the draft
  // from here on.
  std::string script = "document.title = " + nlohmann::json(title).dump() + ";";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent ? parent->gobj() : nullptr);
  auto* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
  GtkPrintSettings* settings = settingsFor(title);
  gtk_print_unix_dialog_set_settings(chooser, settings);
  g_object_unref(settings);
  GtkPageSetup* setup = gtk_page_setup_new();
  withMargins(setup);
  gtk_print_unix_dialog_set_page_setup(chooser, setup);
  g_object_unref(setup);
  gtk_print_unix_dialog_set_embed_page_setup(chooser, TRUE);
  // What WebKit lays out itself, as its own dialog offers; PDF and PostScript for a file.
  gtk_print_unix_dialog_set_manual_capabilities(
      chooser, static_cast<GtkPrintCapabilities>(
                   GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                   GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                   GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                   GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF |
                   GTK_PRINT_CAPABILITY_GENERATE_PS));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The answer comes on the main loop; nothing waits for it.
  g_signal_connect_data(dialog, "response", G_CALLBACK(onResponse), g_object_ref(view),
                        [](gpointer data, GClosure*) { g_object_unref(data); }, GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace tvn
