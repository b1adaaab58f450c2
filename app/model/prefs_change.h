// What follows a change of the display preferences: saving, the editor page, the appearance
// and, while signed in, the queue of changes for the account, sent after a short quiet spell.
// The operations are AppModel's (prefs_change.cc); this header holds the debounce they use.
#pragma once

#include <chrono>
#include <functional>

#include <sigc++/connection.h>

namespace tvn {

// A one-shot main-loop timer that each new start replaces, so a burst of starts fires once,
// after the last. It goes with its owner: nothing fires once the owner is gone.
class Debounce {
 public:
  Debounce() = default;
  ~Debounce() { cancel(); }
  Debounce(const Debounce&) = delete;
  Debounce& operator=(const Debounce&) = delete;

  void start(std::chrono::milliseconds delay, std::function<void()> fire);
  void cancel() { timer_.disconnect(); }
  bool waiting() const { return timer_.connected(); }

 private:
  sigc::connection timer_;
};

}  // namespace tvn
