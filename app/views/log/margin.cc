#include "views/log/margin.h"

#include "model/l10n.h"

namespace tvn {

Margin::Margin() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 7) {
  add_css_class("tvn-log-margin");
  set_margin_top(6);
  done_.set_text(t("log.done"));
  time_.add_css_class("tvn-tnum");
  append(done_);
  append(decision_);
  append(time_);
}

void Margin::set(const std::string& time, bool decision, bool reversed, bool done) {
  done_.set_visible(done);
  decision_.set_visible(decision);
  if (decision) {
    decision_.set_text(t(reversed ? "log.reversed" : "log.decision"));
    if (reversed)
      decision_.remove_css_class("tvn-log-decision");
    else
      decision_.add_css_class("tvn-log-decision");
  }
  time_.set_text(time);
}

std::string Margin::shown() const {
  std::string out;
  for (const Gtk::Label* label : {&done_, &decision_, &time_})
    if (label->get_visible()) out += (out.empty() ? "" : " ") + label->get_text().raw();
  return out;
}

}  // namespace tvn
