/*
 * Queues key presses by reference and later puts them back into the display's queue. replay ends
 * the hold, while passOn releases only the oldest and lists them in passing_, so that press lets
 * each through once.
 */
#include "views/window/key_hold.h"

#include <algorithm>

namespace tvn {

KeyHold::~KeyHold() {
  for (auto* event : held_) gdk_event_unref(event);
  for (auto* event : passing_) gdk_event_unref(event);
}

bool KeyHold::press(GdkEvent* event) {
  if (!event) return false;
  // Events are matched by address, which the reference kept in passing_ stops from being reused.
  if (auto it = std::find(passing_.begin(), passing_.end(), event); it != passing_.end()) {
    gdk_event_unref(*it);
    passing_.erase(it);
    return false;
  }
  if (!holding_) return false;
  if (gdk_event_get_modifier_state(event) & GDK_CONTROL_MASK) return false;
  if (gdk_key_event_is_modifier(event)) return false;
  if (held_.size() < kLimit) {
    held_.push_back(gdk_event_ref(event));
    ++heldSoFar_;
  }
  return true;
}

void KeyHold::putBack(GdkEvent* event) {
  gdk_display_put_event(gdk_event_get_display(event), event);
  gdk_event_unref(event);
}

void KeyHold::replay() {
  if (!holding_) return;
  // Cleared first, so the returning events are not held again.
  holding_ = false;
  auto taken = std::move(held_);
  held_.clear();
  for (auto* event : taken) putBack(event);
}

std::size_t KeyHold::passOn(std::size_t upTo) {
  // With 10 taken so far and 4 still held, first is 7: upTo 8 releases two, upTo 6 none.
  const std::size_t first = heldSoFar_ - held_.size() + 1;  // the number of held_.front()
  const std::size_t count = upTo >= first ? std::min(upTo - first + 1, held_.size()) : 0;
  std::vector<GdkEvent*> taken(held_.begin(), held_.begin() + std::ptrdiff_t(count));
  held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(count));
  for (auto* event : taken) {
    passing_.push_back(gdk_event_ref(event));
    putBack(event);
  }
  return count;
}

}  // namespace tvn
