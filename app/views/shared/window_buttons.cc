#include "views/shared/window_buttons.h"

#include <memory>
#include <optional>
#include <string>

namespace tvn {

void keepWindowButtons(Gtk::Window& window, Gtk::HeaderBar& bar) {
  auto left = std::make_shared<bool>(false);  // since the window last joined its application
  window.property_application().signal_changed().connect([&window, &bar, left] {
    if (!window.get_application()) {
      *left = true;
      return;
    }
    if (!*left) return;
    *left = false;
    // Given its layout again, even the same one, the bar makes its window buttons afresh.
    const char* layout = gtk_header_bar_get_decoration_layout(bar.gobj());
    const std::optional<std::string> kept =
        layout ? std::optional<std::string>(layout) : std::nullopt;
    gtk_header_bar_set_decoration_layout(bar.gobj(), kept ? kept->c_str() : nullptr);
  });
}

}  // namespace tvn
