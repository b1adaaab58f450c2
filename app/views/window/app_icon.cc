#include "views/window/app_icon.h"

// Made by glib-compile-resources from resources/icons/app-icons.gresource.xml.
extern "C" void tvn_app_icons_register_resource();

namespace tvn {

void AppIcon::registerResource() {
  static const bool registered = [] {
    tvn_app_icons_register_resource();
    return true;
  }();
  (void)registered;
}

}  // namespace tvn
