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
  // Setting the value it already has would still reload the whole theme, a long pause on
  // the way to the first frame.
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  if (bool(dark) == (appearance == "dark")) return;
  g_object_set(settings, "gtk-application-prefer-dark-theme", appearance == "dark", nullptr);
}

}  // namespace tvn::Appearance
