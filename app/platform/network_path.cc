#include "platform/network_path.h"

#include <giomm/networkmonitor.h>
#include <glibmm/main.h>

namespace tvn::NetworkPath {

void watch(std::function<void(bool usable)> onUpdate) {
  auto monitor = Gio::NetworkMonitor::get_default();
  monitor->signal_network_changed().connect([onUpdate](bool available) { onUpdate(available); });
  // The first report comes from the main loop too, like every later one.
  Glib::signal_idle().connect_once(
      [monitor, onUpdate] { onUpdate(monitor->get_network_available()); });
}

}  // namespace tvn::NetworkPath
