#include "views/log/margin.h"

#include "model/l10n.h"

namespace tvn {

Margin::Margin() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 7) {
  add_css_class("tvn-log-margin");
  set_margin_top(6);
  time_.add_css_class("tvn-tnum");
  append(time_);
}

Gtk::Label& Margin::made(Gtk::Label*& label, Gtk::Label* after) {
  if (!label) {
    label = Gtk::make_managed<Gtk::Label>();
    label->set_visible(false);
    if (after)
      insert_child_after(*label, *after);
    else
      insert_child_at_start(*label);
  }
  return *label;
}

void Margin::set(const std::string& time, bool decision, bool reversed, bool done) {
  if (done && !done_) made(done_, nullptr).set_text(t("log.done"));
  if (done_) done_->set_visible(done);
  if (decision) {
    Gtk::Label& label = made(decision_, done_);
    label.set_text(t(reversed ? "log.reversed" : "log.decision"));
    if (reversed)
      label.remove_css_class("tvn-log-decision");
    else
      label.add_css_class("tvn-log-decision");
  }
  if (decision_) decision_->set_visible(decision);
  time_.set_text(time);
}

std::string Margin::shown() const {
  std::string out;
  for (const Gtk::Label* label :
       {const_cast<const Gtk::Label*>(done_), const_cast<const Gtk::Label*>(decision_), &time_})
    if (label && label->get_visible()) out += (out.empty() ? "" : " ") + label->get_text().raw();
  return out;
}

}  // namespace tvn
