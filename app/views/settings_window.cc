/*
 * Sets the title and first size; closing only hides the window, so the same object can show again.
 */
#include "views/settings_window.h"

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

SettingsWindow::SettingsWindow(AppModel& model) : model_(model) {
  set_title(t("mac.settings.general"));
  set_default_size(560, 420);
  set_hide_on_close(true);
}

}  // namespace tvn
