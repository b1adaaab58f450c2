// The settings' Account pane: who is signed in, with sign-out, or the way to sign in. It
// follows the model, so the rows change as soon as a sign-in completes or the account goes.
#pragma once

#include <vector>

#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "views/settings/settings_form.h"

namespace tvn {

class AppModel;

class AccountPane : public SettingsPage {
 public:
  explicit AccountPane(AppModel& model);
  ~AccountPane() override;

  // The pane's one button now (sign in or sign out), for the tests.
  Gtk::Button* button() { return button_; }
  SettingsGroup& group() { return group_; }

 private:
  void follow();

  AppModel& model_;
  SettingsGroup group_;
  Gtk::Button* button_ = nullptr;
  std::vector<sigc::connection> observers_;
};

}  // namespace tvn
