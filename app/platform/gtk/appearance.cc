#include "platform/gtk/appearance.h"

#include <gtk/gtk.h>

namespace tvn::Appearance {

void apply(const std::string& appearance) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  if (appearance == "system") {
    // Back to whatever the desktop's settings say.
    gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
    return;
  }
  g_object_set(settings, "gtk-application-prefer-dark-theme", appearance == "dark", nullptr);
}

}  // namespace tvn::Appearance
