// views/settings: the settings window and its panes, the feedback form, the shortcut sheet.
//
// The settings window: four panes on tabs (General, Account, Sync, About) switched from the
// title bar. It opens once and is brought forward when asked again; closing only hides it.
// The window takes each pane's own height, so it changes height with the tab.
#pragma once

#include <gtkmm/headerbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/stackswitcher.h>
#include <gtkmm/window.h>

#include "views/settings/about_pane.h"
#include "views/settings/account_pane.h"
#include "views/settings/general_pane.h"
#include "views/settings/sync_pane.h"

namespace tvn {

class AppModel;

class SettingsWindow : public Gtk::Window {
 public:
  explicit SettingsWindow(AppModel& model);

  // The pane names: "general", "account", "sync", "about".
  void showPane(const char* name);
  Gtk::Stack& stack() { return stack_; }
  GeneralPane& general() { return general_; }
  AccountPane& account() { return account_; }
  SyncPane& sync() { return sync_; }
  AboutPane& about() { return about_; }

 private:
  AppModel& model_;
  Gtk::HeaderBar bar_;
  Gtk::StackSwitcher switcher_;
  Gtk::Stack stack_;
  Gtk::ScrolledWindow generalScroll_;
  GeneralPane general_;
  AccountPane account_;
  SyncPane sync_;
  AboutPane about_;
};

}  // namespace tvn
