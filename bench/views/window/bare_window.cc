// The yardstick of the start-up benchmark: the smallest gtkmm program with an application
// window of the main window's size. It prints "[tvn-timing] window.appear <ms> ms" when its
// first frame has been painted, counted from process start as the application counts, and
// quits.
#include <gtk/gtk.h>

#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>

#include "base/timing.h"

namespace {

class BareWindow : public Gtk::ApplicationWindow {
 public:
  BareWindow() {
    set_title("Bare window");
    set_default_size(1180, 780);
    signal_realize().connect([this] {
      g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(gobj())), "after-paint",
                       G_CALLBACK(+[](GdkFrameClock* clock, BareWindow* self) {
                         if (!self->get_mapped()) return;
                         g_signal_handlers_disconnect_by_data(clock, self);
                         tvn::Timing::mark("window.appear");
                         if (auto app = self->get_application()) app->quit();
                       }),
                       this);
    });
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  auto app = Gtk::Application::create("com.tavrin.bench.bare");
  BareWindow* window = nullptr;
  app->signal_activate().connect([&] {
    window = new BareWindow();
    app->add_window(*window);
    window->present();
  });
  int status = app->run(argc, argv);
  delete window;
  return status;
}
