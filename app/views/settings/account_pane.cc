#include "views/settings/account_pane.h"

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

AccountPane::AccountPane(AppModel& model) : model_(model) {
  append(group_);
  follow();
  observers_.push_back(model_.sync.account.changed().connect([this] { follow(); }));
  observers_.push_back(model_.sync.signingIn.changed().connect([this] { follow(); }));
}

AccountPane::~AccountPane() {
  for (auto& each : observers_) each.disconnect();
}

void AccountPane::follow() {
  group_.clear();
  const auto& account = model_.sync.account();
  if (account) {
    button_ = Gtk::make_managed<Gtk::Button>(t("mac.account.signout_ask"));
    // Asks first; the sign-out itself may still refuse while drafts wait to be sent.
    button_->signal_clicked().connect([this] { model_.sync.confirmSignOut(); });
    group_.addRow(account->name, {}, button_);
    group_.addText(account->email, true);
    group_.addText(t("mac.account.signed_in"), true);
    return;
  }
  button_ = Gtk::make_managed<Gtk::Button>(t("mac.account.signin"));
  button_->add_css_class("suggested-action");
  button_->set_sensitive(!model_.sync.signingIn());
  // The sign-in runs on its own; its outcome shows as the new account or as a notice.
  button_->signal_clicked().connect([this] { model_.sync.signIn().detach(); });
  group_.addRow(t("mac.account.none"), {}, button_);
  group_.addText(t("mac.account.next"), true);
}

}  // namespace tvn
