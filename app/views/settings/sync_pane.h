// The settings' Sync pane: when the drafts last synced, with a button to sync now, the
// drafts still waiting to go, the account's devices with sign-out for the others, and how
// much the local store holds. The devices are read again each time the pane shows, after
// each sync from here and after each sign-out.
#pragma once

#include <memory>
#include <vector>

#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "account/devices.h"
#include "views/settings/settings_form.h"

namespace tvn {

class AppModel;

class SyncPane : public SettingsPage {
 public:
  explicit SyncPane(AppModel& model);
  ~SyncPane() override;

  // Reads the devices from the service; the list keeps its rows when that fails.
  void loadDevices();
  const std::vector<DeviceRow>& devices() const { return devices_; }

  // For the tests: the sync-now button (null while signed out), the device rows' sign-out
  // buttons in list order (null for this device), and the groups.
  Gtk::Button* syncButton() { return syncButton_; }
  const std::vector<Gtk::Button*>& signOutButtons() const { return signOutButtons_; }
  SettingsGroup& status() { return status_; }
  SettingsGroup& deviceGroup() { return devicesGroup_; }
  SettingsGroup& storage() { return storage_; }

 private:
  void follow();
  void showDevices();

  AppModel& model_;
  SettingsGroup status_;
  SettingsGroup devicesGroup_;
  SettingsGroup storage_;
  Gtk::Button* syncButton_ = nullptr;
  std::vector<Gtk::Button*> signOutButtons_;
  std::vector<DeviceRow> devices_;
  std::vector<sigc::connection> observers_;
  // Requests under way hold this weakly, so that a closed pane is never written to.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tvn
