// The memory yardstick of the start-up benchmark: the smallest gtkmm program that shows a
// WebKit web view, in an application window of the main window's size. It prints
// "[tvn-timing] window.appear <ms> ms" at its first painted frame and "[tvn-timing]
// editor.loaded <ms> ms" once its page has loaded, counted from process start as the
// application counts, and then waits to be asked to quit.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>

#include "base/timing.h"

namespace {

constexpr const char* kPage = "<!doctype html><html><body><p>A page.</p></body></html>";

class BareWebView : public Gtk::ApplicationWindow {
 public:
  BareWebView() {
    set_title("Bare web view");
    set_default_size(1180, 780);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                       if (event == WEBKIT_LOAD_FINISHED) tvn::Timing::mark("editor.loaded");
                     }),
                     nullptr);
    gtk_window_set_child(GTK_WINDOW(gobj()), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, nullptr);
    signal_realize().connect([this] {
      g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(gobj())), "after-paint",
                       G_CALLBACK(+[](GdkFrameClock* clock, BareWebView* self) {
                         if (!self->get_mapped()) return;
                         g_signal_handlers_disconnect_by_data(clock, self);
                         tvn::Timing::mark("window.appear");
                       }),
                       this);
    });
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  auto app = Gtk::Application::create("com.tavrin.bench.bareweb");
  BareWebView* window = nullptr;
  app->signal_activate().connect([&] {
    window = new BareWebView();
    app->add_window(*window);
    window->present();
  });
  int status = app->run(argc, argv);
  delete window;
  return status;
}
