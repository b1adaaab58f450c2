// Watches whether the network is usable, through GIO's network monitor. The callback runs
// on the main loop: once at start with the current state, then on every change.
#pragma once

#include <functional>

namespace tvn::NetworkPath {

void watch(std::function<void(bool usable)> onUpdate);

}  // namespace tvn::NetworkPath
