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

  // How many presses were ever taken into the hold: each held press's number, counted
  // from 1, stays its own while older ones are put back.
  std::size_t heldSoFar() const { return heldSoFar_; }
  // Puts back, oldest first, the held presses numbered up to `upTo`, while holding the
  // rest and what comes next; they pass on when they come round again. How many went.
  std::size_t passOn(std::size_t upTo);

 private:
  void putBack(GdkEvent* event);

  bool holding_ = true;
  std::vector<GdkEvent*> held_;     // one reference each
  std::vector<GdkEvent*> passing_;  // put back while holding; one reference each
  std::size_t heldSoFar_ = 0;
};

}  // namespace tvn
