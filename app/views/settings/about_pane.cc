/*
 * Fills a centred column with the icon, name and version once, in the constructor; nothing here
 * follows later changes.
 */
#include "views/settings/about_pane.h"

#include "base/app_info.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {

std::string AboutPane::version() {
  const AppInfo& info = AppInfo::shared();
  return info.version + " (" + info.build + ")";
}

AboutPane::AboutPane() : Gtk::Box(Gtk::Orientation::VERTICAL, 10) {
  add_css_class("tvn-about");
  set_valign(Gtk::Align::CENTER);
  // The name label below carries the same information as text, so the icon is marked as decoration
  // for assistive tools.
  accessible::decorative(icon_);
  icon_.set_from_icon_name("com.tavrin.mac");
  icon_.set_pixel_size(72);
  name_.set_text(t("brand.name"));
  name_.add_css_class("tvn-about-name");
  version_.set_text(t("mac.about.version", {{"version", version()}}));
  version_.add_css_class("tvn-secondary");
  version_.add_css_class("tvn-numeric");
  append(icon_);
  append(name_);
  append(version_);
}

}  // namespace tvn
