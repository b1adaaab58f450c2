#include "views/window/language_alert.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

namespace tvn {

void LanguageAlert::ask(Gtk::Window* over, const Question& question,
                        std::function<void()> confirmed) {
  // The dialog owns itself: it is freed once answered.
  auto* dialog = new Gtk::MessageDialog(question.message, false, Gtk::MessageType::QUESTION,
                                        Gtk::ButtonsType::NONE, true);
  dialog->set_secondary_text(question.detail);
  // The desktop's order: cancelling on the left, confirming (the default) on the right.
  dialog->add_button(question.cancel, Gtk::ResponseType::CANCEL);
  Gtk::Button* confirm = dialog->add_button(question.confirm, Gtk::ResponseType::ACCEPT);
  if (question.destructive) confirm->add_css_class("destructive-action");
  dialog->set_default_response(Gtk::ResponseType::ACCEPT);
  if (over) dialog->set_transient_for(*over);
  dialog->set_modal(true);
  dialog->signal_response().connect([dialog, confirmed = std::move(confirmed)](int response) {
    dialog->hide();
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
    if (response == Gtk::ResponseType::ACCEPT && confirmed) confirmed();
  });
  dialog->present();
}

}  // namespace tvn
