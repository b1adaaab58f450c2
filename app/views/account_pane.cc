/*
 * Shows either the signed-in account or an offer to sign in, and fills its group afresh whenever
 * the account or the signing-in state changes. What the buttons do sits in replaceable functions
 * shared by all panes, looked up again at each click.
 */
#include "views/account_pane.h"

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

std::function<void(AppModel&)>& AccountPane::signIn() {
  static std::function<void(AppModel&)> action = [](AppModel& model) {
    model.sync.signIn().detach();
  };
  return action;
}

std::function<void(AppModel&)>& AccountPane::confirmSignOut() {
  static std::function<void(AppModel&)> action = [](AppModel& model) {
    model.sync.confirmSignOut();
  };
  return action;
}

AccountPane::AccountPane(AppModel& model) : model_(model) {
  append(group_);
  follow();
  observers_.push_back(model_.sync.account.changed().connect([this] { follow(); }));
  observers_.push_back(model_.sync.signingIn.changed().connect([this] { follow(); }));
}

AccountPane::~AccountPane() {
  // The handlers capture this pane, so they are cut before its members go; a later change would
  // otherwise call into a destroyed object.
  for (auto& each : observers_) each.disconnect();
}

void AccountPane::follow() {
  group_.clear();
  const auto& account = model_.sync.account();
  if (account) {
    button_ = Gtk::make_managed<Gtk::Button>(t("mac.account.signout_ask"));
    // An emptied action hides the button at the next fill; the click checks again because it may
    // be emptied in between.
    button_->set_visible(bool(confirmSignOut()));
    button_->signal_clicked().connect([this] {
      if (confirmSignOut()) confirmSignOut()(model_);
    });
    group_.addRow(account->name, {}, button_);
    group_.addText(account->email, true);
    group_.addText(t("mac.account.signed_in"), true);
    return;
  }
  button_ = Gtk::make_managed<Gtk::Button>(t("mac.account.signin"));
  button_->add_css_class("suggested-action");
  button_->set_visible(bool(signIn()));
  button_->set_sensitive(!model_.sync.signingIn());
  button_->signal_clicked().connect([this] {
    if (signIn()) signIn()(model_);
  });
  group_.addRow(t("mac.account.none"), {}, button_);
  group_.addText(t("mac.account.next"), true);
}

}  // namespace tvn
