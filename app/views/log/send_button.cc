/*
 * Builds the whole button in its constructor, from arrow icon and size to tooltip and spoken name,
 * and makes a click run the stored action.
 */
#include "views/log/send_button.h"

#include <gtkmm/image.h>

#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {

SendButton::SendButton(std::function<void()> action) {
  add_css_class("tvn-send");
  auto* arrow = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*arrow);
  arrow->set_from_icon_name("go-up-symbolic");
  arrow->set_pixel_size(13);
  set_child(*arrow);
  set_size_request(30, 30);
  set_valign(Gtk::Align::START);
  set_tooltip_text(t("log.save") + "  Ctrl+\u21b5");
  accessible::label(*this, t("log.save"));
  signal_clicked().connect([action = std::move(action)] {
    // Calling an empty std::function throws, so a button given no action ignores its clicks.
    if (action) action();
  });
}

}  // namespace tvn
