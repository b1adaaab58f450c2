/*
 * Watches the window's raw events in the capture phase and passes pointer moves and left presses
 * to the model. last_ carries the previous position from one event to the next, so a move can
 * report its distance.
 */
#include "views/window/focus_pointer.h"

#include <gtkmm/eventcontrollerlegacy.h>

#include "model/app_model.h"

namespace tvn {

FocusPointer::FocusPointer(Gtk::Window& window, const WindowPort& port, AppModel& model)
    : window_(window), port_(port), model_(model) {
  auto controller = Gtk::EventControllerLegacy::create();
  controller->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  controller->signal_event().connect(sigc::mem_fun(*this, &FocusPointer::onEvent), false);
  window_.add_controller(controller);
}

bool FocusPointer::onEvent(const Glib::RefPtr<const Gdk::Event>& event) {
  using Type = Gdk::Event::Type;
  auto type = event->get_event_type();
  if (type == Type::LEAVE_NOTIFY) last_.reset();
  bool moved = type == Type::MOTION_NOTIFY;
  bool leftDown = type == Type::BUTTON_PRESS && event->get_button() == 1;
  double x = 0, y = 0;
  if ((!moved && !leftDown) || !event->get_position(x, y)) return false;

  // Event positions count from the surface, which may include a shadow around the window.
  double offsetX = 0, offsetY = 0;
  window_.get_surface_transform(offsetX, offsetY);
  PointerEvent pointer;
  pointer.kind = moved ? PointerEvent::Kind::moved : PointerEvent::Kind::leftDown;
  pointer.window = &port_;
  pointer.fromTop = y - offsetY;
  // A move from (100, 40) to (103, 38) gives dx 3 and dy -2. Both points count from the surface,
  // so the offset cancels out. Without a previous point, dx and dy keep their defaults.
  if (moved && last_) {
    pointer.dx = x - last_->first;
    pointer.dy = y - last_->second;
  }
  // Presses are recorded too, so the next move is measured from there.
  last_ = {x, y};
  model_.navigation.pointerEvent(pointer);
  return false;  // watched, never taken
}

}  // namespace tvn
