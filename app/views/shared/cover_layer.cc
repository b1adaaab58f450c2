/*
 * Prepares a layer that covers the window and puts off the work that takes it away. setUp()
 * stretches the widgets and ties the backdrop's click to `dismiss`; later() queues a step on the
 * main loop, so the handler that asked for it has returned before it runs.
 */
#include "views/shared/cover_layer.h"

#include <glibmm/main.h>
#include <gtkmm/gestureclick.h>

#include "model/app_model.h"

namespace tvn {

void CoverLayer::setUp(Gtk::Overlay& layer, Gtk::Widget& backdrop, std::function<void()> dismiss) {
  layer.add_css_class("tvn-cover-layer");
  layer.set_halign(Gtk::Align::FILL);
  layer.set_valign(Gtk::Align::FILL);
  backdrop.add_css_class("tvn-backdrop");
  backdrop.set_hexpand(true);
  backdrop.set_vexpand(true);
  auto click = Gtk::GestureClick::create();
  click->signal_released().connect(
      [dismiss = std::move(dismiss)](int, double, double) { dismiss(); });
  backdrop.add_controller(click);
  layer.set_child(backdrop);
}

void CoverLayer::later(AppModel& model, std::function<void(AppModel&)> step) {
  std::weak_ptr<bool> alive = model.alive();
  AppModel* target = &model;
  Glib::signal_idle().connect_once([alive, target, step = std::move(step)] {
    // `target` is a bare pointer, followed only while the model's weak flag still locks.
    if (alive.lock()) step(*target);
  });
}

}  // namespace tvn
