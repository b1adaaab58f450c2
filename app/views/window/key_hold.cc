#include "views/window/key_hold.h"

namespace tvn {

KeyHold::~KeyHold() {
  for (auto* event : held_) gdk_event_unref(event);
}

bool KeyHold::press(GdkEvent* event) {
  if (!holding_ || !event) return false;
  if (gdk_event_get_modifier_state(event) & GDK_CONTROL_MASK) return false;
  if (gdk_key_event_is_modifier(event)) return false;
  if (held_.size() < kLimit) held_.push_back(gdk_event_ref(event));
  return true;
}

void KeyHold::replay() {
  if (!holding_) return;
  holding_ = false;
  auto taken = std::move(held_);
  held_.clear();
  for (auto* event : taken) {
    gdk_display_put_event(gdk_event_get_display(event), event);
    gdk_event_unref(event);
  }
}

}  // namespace tvn
