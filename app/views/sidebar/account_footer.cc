/*
 * The constructor builds the pending line and the account row once; from then on follow() alone
 * rewrites their texts and visibility from model_.sync. Four change signals of the sync model call
 * follow(), which rereads everything it shows on each call, so it does not matter which of them
 * fired or in what order. The connections are kept in watching_ and cut in the destructor. A click
 * on the row hands over to AccountMenuView::show, which finds the row again through its anchor.
 */
#include "views/sidebar/account_footer.h"

#include <glibmm/ustring.h>
#include <gtkmm/eventcontrollermotion.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/sidebar/account_menu.h"
#include "views/shared/anchor.h"

namespace tvn {

AccountFooter::AccountFooter(AppModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6), model_(model) {
  add_css_class("tvn-account-footer");

  auto* cloud = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*cloud);
  cloud->set_from_icon_name("network-offline-symbolic");
  pending_.add_css_class("tvn-account-pending");
  pending_.add_css_class("tvn-secondary");
  pending_.append(*cloud);
  pendingText_.set_xalign(0);
  pendingText_.set_ellipsize(Pango::EllipsizeMode::END);
  pending_.append(pendingText_);
  append(pending_);

  // The icon column: the account's initial in a circle, or the no-account figure.
  iconBox_.add_css_class("tvn-side-icon");
  iconBox_.set_halign(Gtk::Align::START);
  iconBox_.set_hexpand(false);  // the name takes the row's spare width, not the icon
  initial_.add_css_class("tvn-account-initial");
  initial_.set_halign(Gtk::Align::CENTER);
  initial_.set_valign(Gtk::Align::CENTER);
  initial_.set_hexpand(true);
  accessible::decorative(nobody_);
  nobody_.set_from_icon_name("avatar-default-symbolic");
  nobody_.set_pixel_size(18);
  nobody_.add_css_class("tvn-secondary");
  nobody_.set_hexpand(true);
  nobody_.set_halign(Gtk::Align::CENTER);
  iconBox_.append(initial_);
  iconBox_.append(nobody_);

  auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  face->append(iconBox_);
  name_.set_xalign(0);
  name_.set_hexpand(true);
  name_.set_ellipsize(Pango::EllipsizeMode::END);
  name_.set_single_line_mode(true);
  face->append(name_);
  trailing_.add_css_class("tvn-secondary");
  trailing_.add_css_class("tvn-account-plan");
  trailing_.set_margin_start(6);
  face->append(trailing_);
  row_.set_child(*face);
  row_.set_has_frame(false);
  row_.add_css_class("tvn-account-row");
  row_.signal_clicked().connect([this] { AccountMenuView::show(model_); });
  // AccountMenuView::show looks the row up by this same string, so the two must change together.
  Anchor::mark(row_, "account");
  append(row_);

  auto& sync = model_.sync;
  auto later = [this] { follow(); };
  for (auto* signal : {&sync.account.changed(), &sync.pendingDrafts.changed(),
                       &sync.planName.changed(), &sync.planId.changed()})
    watching_.push_back(signal->connect(later));
  // Fills the row at construction, without waiting for one of the signals above.
  follow();
}

AccountFooter::~AccountFooter() {
  // The slots are lambdas holding a bare `this`, which sigc++ does not track, so a signal sent
  // after the footer is gone would otherwise call into freed memory.
  for (auto& c : watching_) c.disconnect();
}

void AccountFooter::follow() {
  const auto& sync = model_.sync;
  const auto& account = sync.account();
  const int pending = sync.pendingDrafts();
  pending_.set_visible(account && pending > 0);
  if (account && pending > 0) pendingText_.set_text(t("mac.sync.pending", {}, pending));

  initial_.set_visible(account.has_value());
  nobody_.set_visible(!account);
  if (account) {
    const Glib::ustring name(account->name);
    // Glib::ustring counts characters where std::string counts bytes, so "élan" gives "É" and not
    // half of a UTF-8 sequence. An empty name leaves the circle blank.
    initial_.set_text(name.empty() ? Glib::ustring() : name.substr(0, 1).uppercase());
    name_.set_text(account->name);
    const auto plan = sync.planLabel();
    trailing_.set_visible(plan.has_value());
    trailing_.set_text(plan.value_or(""));
    accessible::label(row_, t("mac.account.menu") + ", " + account->name);
  } else {
    name_.set_text(t("mac.account.none"));
    trailing_.set_visible(true);
    trailing_.set_text(t("mac.signin"));
    accessible::label(row_, t("mac.account.menu"));
  }
}

}  // namespace tvn
