#include "views/window/notice_banner.h"

#include <glibmm/main.h>
#include <gtkmm/gestureclick.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/stylesheet.h"

namespace tvn {

NoticeBanner::NoticeBanner(AppModel& model) : model_(model) {
  set_transition_type(Gtk::RevealerTransitionType::SLIDE_UP);
  set_transition_duration(220);
  set_halign(Gtk::Align::CENTER);
  set_valign(Gtk::Align::END);
  fader_.set_transition_type(Gtk::RevealerTransitionType::CROSSFADE);
  fader_.set_transition_duration(220);
  set_child(fader_);
  fader_.set_child(cap_);

  row_.add_css_class("tvn-notice");
  floatingGlass(row_, 14);
  text_.set_wrap(true);
  text_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  text_.set_justify(Gtk::Justification::CENTER);
  text_.set_hexpand(true);
  row_.append(text_);

  // A click anywhere on the banner, the undo button excepted, dismisses the notice.
  auto tap = Gtk::GestureClick::create();
  tap->signal_released().connect([this](int, double, double) { model_.notice = std::nullopt; });
  row_.add_controller(tap);

  model_.notice.changed().connect([this] { follow(); });
  model_.noticeUndo.changed().connect([this] { follow(); });
  model_.noticeAction.changed().connect([this] { follow(); });
  follow();
}

void NoticeBanner::follow() {
  const auto& notice = model_.notice();
  const bool shown = notice.has_value();
  if (shown) {
    text_.set_text(*notice);
    if (undo_) {
      // The old button may be the one being clicked: it goes once its handler is done.
      row_.remove(*undo_);
      Glib::signal_idle().connect_once([old = std::shared_ptr<Gtk::Button>(std::move(undo_))] {});
    }
    if (auto action = model_.noticeUndo()) {
      undo_ = std::make_unique<Gtk::Button>(model_.noticeAction().value_or(t("app.action.undo")));
      undo_->set_has_frame(false);
      undo_->set_valign(Gtk::Align::CENTER);
      undo_->signal_clicked().connect([this, action] {
        auto run = action;  // the undo may say something new, which rebuilds this button
        model_.notice = std::nullopt;
        model_.noticeUndo = nullptr;
        run();
      });
      row_.append(*undo_);
    }
  }
  // The old text stays while the banner slides away.
  set_reveal_child(shown);
  fader_.set_reveal_child(shown);
  set_can_target(shown);
}

}  // namespace tvn
