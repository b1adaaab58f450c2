// The settings' General pane: the interface language and theme, the editor's writing
// preferences (the display options' table, as drop-downs and switches), keeping Tavrin
// running, launching at login, the desktop search index, the browser extension's host and
// automatic update checks. It stores nothing itself: each control writes through to the
// setting's owner and follows the model's changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <sigc++/connection.h>

#include "model/prefs.h"
#include "views/settings/settings_form.h"

namespace tvn {

class AppModel;

class GeneralPane : public SettingsPage {
 public:
  explicit GeneralPane(AppModel& model);
  ~GeneralPane() override;

  // The controls, for the tests.
  Gtk::DropDown* language() { return language_; }
  Gtk::DropDown* picker(std::string Prefs::*field);
  Gtk::Switch& focusParagraph() { return focusParagraph_; }
  Gtk::Switch& showAuthorship() { return showAuthorship_; }
  Gtk::Switch& keepRunning() { return keepRunning_; }
  Gtk::Switch& login() { return login_; }
  Gtk::Switch* spotlight() { return spotlight_; }
  Gtk::Switch* autoUpdate() { return autoUpdate_; }
  // The browser extension's row (null where this build shares no sign-in with it).
  Gtk::Label* extensionState() { return extensionState_; }
  Gtk::Button* extensionOpen() { return extensionOpen_; }

 private:
  struct Picker {
    std::string Prefs::*field;
    std::vector<std::string> values;
    Gtk::DropDown* menu;
  };

  Gtk::DropDown* addPicker(SettingsGroup& group, const std::string& title,
                           std::string Prefs::*field);
  void setPref(const std::function<void(Prefs&)>& edit);
  void follow();
  void loginChanged();
  void showLanguageChoice();
  void showExtensionState();

  AppModel& model_;
  std::vector<Picker> pickers_;
  Gtk::DropDown* language_ = nullptr;
  std::vector<std::string> languageCodes_;  // "" first: the desktop's language
  Gtk::Switch focusParagraph_;
  Gtk::Switch showAuthorship_;
  Gtk::Switch keepRunning_;
  Gtk::Switch login_;
  Gtk::Switch* spotlight_ = nullptr;
  Gtk::Switch* autoUpdate_ = nullptr;
  Gtk::Label* extensionState_ = nullptr;
  Gtk::Button* extensionOpen_ = nullptr;
  bool following_ = false;  // set while controls are brought in step with their owners
  std::vector<sigc::connection> observers_;
};

}  // namespace tvn
