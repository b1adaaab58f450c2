// Holds the key presses typed while the editor page is still loading, so that typing can
// start before the page is ready and nothing is lost; they are put back, in order, once the
// page has loaded.
#pragma once

#include <cstddef>
#include <vector>

#include <gdk/gdk.h>

namespace tvn {

class KeyHold {
 public:
  static constexpr std::size_t kLimit = 500;

  KeyHold() = default;
  ~KeyHold();
  KeyHold(const KeyHold&) = delete;
  KeyHold& operator=(const KeyHold&) = delete;

  bool holding() const { return holding_; }
  std::size_t heldCount() const { return held_.size(); }

  // A key press: true when it is taken (held, or dropped past the limit), false when it
  // goes on at once: when not holding, with Control (our stand-in for Command), or a
  // modifier key alone.
  bool press(GdkEvent* event);

  // Holds again, keeping what is already held (after the page's process ended).
  void hold() { holding_ = true; }

  // Stops holding and puts every held press back into the display's queue, oldest first.
  void replay();

 private:
  bool holding_ = true;
  std::vector<GdkEvent*> held_;  // one reference each
};

}  // namespace tvn
