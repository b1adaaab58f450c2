#include "views/window/store_error_window.h"

#include "model/l10n.h"

namespace tvn {

StoreErrorWindow::StoreErrorWindow(const std::string& reason, const std::filesystem::path& file) {
  set_title("Tavrin");
  set_resizable(false);
  set_default_size(460, -1);
  message_.set_text(t("app.store.cannot_open", {{"reason", reason}}));
  message_.set_wrap(true);
  message_.set_xalign(0);
  message_.add_css_class("title-4");
  // The path can be copied into a file manager or a bug report.
  file_.set_text(t("app.store.file", {{"path", file.string()}}));
  file_.set_wrap(true);
  file_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  file_.set_selectable(true);
  file_.set_xalign(0);
  quit_.set_label(t("mac.menu.quit"));
  quit_.set_halign(Gtk::Align::END);
  quit_.add_css_class("suggested-action");
  // Closing the window is quitting: the application holds nothing else.
  quit_.signal_clicked().connect([this] { close(); });
  box_.set_margin(18);
  box_.append(message_);
  box_.append(file_);
  box_.append(quit_);
  set_child(box_);
  set_default_widget(quit_);
}

}  // namespace tvn
