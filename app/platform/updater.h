// The software-update wrapper. It runs only when the application carries an update key;
// otherwise it stays inert and the menu offers no update item.
#pragma once

#include <sigc++/signal.h>

namespace tvn {

class Updater {
 public:
  static Updater& shared();

  // Whether an updater runs at all (an update key is configured).
  bool hasController() const { return hasController_; }
  // Whether a check can be started now; published once the updater has started.
  bool canCheck() const { return canCheck_; }
  sigc::signal<void()>& canCheckChanged() { return canCheckChanged_; }

 private:
  Updater();
  bool hasController_ = false;
  bool canCheck_ = false;
  sigc::signal<void()> canCheckChanged_;
};

}  // namespace tvn
