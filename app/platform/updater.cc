#include "platform/updater.h"

#include <glibmm/main.h>

#include "base/app_info.h"

namespace tvn {

Updater& Updater::shared() {
  static Updater* updater = new Updater();  // lives until exit, like the application
  return *updater;
}

Updater::Updater() {
  if (AppInfo::shared().updatePublicKey.empty()) return;
  hasController_ = true;
  // The updater starts a little after launch, so it never competes with start-up.
  Glib::signal_timeout().connect_once(
      [this] {
        canCheck_ = true;
        canCheckChanged_.emit();
      },
      3000);
}

}  // namespace tvn
