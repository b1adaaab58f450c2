// One global hot key, grabbed on the X11 root window. On Wayland there is no global grab for
// ordinary applications, so registering does nothing there (and says so in the log).
#pragma once

#include <functional>

namespace tvn {

class HotKey {
 public:
  // Grabs Control-Alt-N; `onPress` runs on the main loop at each press. Returns whether the
  // key was grabbed: not where another program holds it already (the log says so). A second
  // call while registered does nothing.
  static bool registerControlAltN(std::function<void()> onPress);
  static bool isRegistered();
};

}  // namespace tvn
