#include "views/templates/starter_card.h"

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {

StarterCard::StarterCard(AppModel& model, Starter starter)
    : model_(model), starter_(std::move(starter)) {
  add_css_class("tvn-starter-card");
  // The grid gives every card the same width, at least this; the labels ask for no more, so
  // the grid lays out its columns by this width alone.
  set_size_request(230, -1);
  set_hexpand(true);

  const std::string stem = "tpl." + starter_.slug;
  title_.set_text(t(stem + ".title"));
  title_.add_css_class("tvn-starter-title");
  title_.set_halign(Gtk::Align::FILL);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::EllipsizeMode::END);
  title_.set_max_width_chars(1);
  title_.set_hexpand(true);

  for (Gtk::Label* label : {&twoLines_, &about_}) {
    label->add_css_class("tvn-starter-about");
    label->set_xalign(0);
    label->set_yalign(0);
  }
  twoLines_.set_text("\u00a0\n\u00a0");
  twoLines_.set_opacity(0);
  about_.set_text(t(stem + ".about"));
  about_.set_wrap(true);
  about_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  about_.set_lines(2);
  about_.set_ellipsize(Pango::EllipsizeMode::END);
  about_.set_max_width_chars(1);
  about_.set_valign(Gtk::Align::START);
  aboutSlot_.set_child(twoLines_);
  aboutSlot_.add_overlay(about_);
  aboutSlot_.set_clip_overlay(about_, true);

  column_.append(title_);
  column_.append(aboutSlot_);
  set_child(column_);

  accessible::label(*this, title_.get_text());
  accessible::description(*this, about_.get_text());
  signal_clicked().connect([this] { model_.library.start(starter_); });
}

}  // namespace tvn
