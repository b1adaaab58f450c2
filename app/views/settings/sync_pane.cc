/*
 * Fills three groups of rows from the model and rebuilds them whole when the account, the last
 * sync or the count of waiting drafts changes. follow() redraws all three, but for the devices it
 * goes through showDevices(), which draws only what devices_ already holds. loadDevices() is the
 * step that fetches: it waits for the service, replaces devices_ and redraws. The coroutines carry
 * a weak copy of alive_ and check it after the wait, before they touch the pane again.
 */
#include "views/settings/sync_pane.h"

#include <algorithm>

#include <glibmm/convert.h>
#include <gtkmm/label.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/show_in_files.h"

namespace tvn {
namespace {

// A negative count is raised to 0 before the cast, since -1 as a guint64 would read as some 18
// exabytes. g_format_size hands over a string the caller must free, hence the copy.
std::string byteCount(std::int64_t bytes) {
  gchar* text = g_format_size(guint64(std::max<std::int64_t>(bytes, 0)));
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace

SyncPane::SyncPane(AppModel& model) : model_(model), devicesGroup_(t("mac.devices.title")) {
  append(status_);
  append(devicesGroup_);
  append(storage_);
  follow();
  auto refresh = [this] { follow(); };
  observers_.push_back(model_.sync.account.changed().connect(refresh));
  observers_.push_back(model_.sync.lastSync.changed().connect(refresh));
  observers_.push_back(model_.sync.pendingDrafts.changed().connect(refresh));
  // Each showing of the pane reads the devices again.
  signal_map().connect([this] { loadDevices(); });
}

SyncPane::~SyncPane() {
  // The handlers hold a bare `this` and hang on the model's signals, so they are cut before the
  // pane goes.
  for (auto& each : observers_) each.disconnect();
}

void SyncPane::follow() {
  status_.clear();
  // clear() has just dropped the old button, so the pointer must not outlive it; signed out, it
  // stays null.
  syncButton_ = nullptr;
  const bool signedIn = model_.sync.account().has_value();
  if (signedIn) {
    const auto& last = model_.sync.lastSync();
    std::string when =
        last ? t("mac.sync.last", {{"when", L10n::when(*last)}}) : t("mac.sync.never");
    syncButton_ = Gtk::make_managed<Gtk::Button>(t("mac.sync.now"));
    std::weak_ptr<bool> alive = alive_;
    syncButton_->signal_clicked().connect([this, alive] {
      // A press while a run is under way starts no other; a notice says so.
      [](SyncPane* self, std::weak_ptr<bool> live) -> Task<void> {
        AppModel& model = self->model_;
        std::weak_ptr<bool> modelAlive = model.alive();
        co_await model.sync.syncNowAsked();
        // Both must still live: the pane because loadDevices() is its method, the model because
        // that method reads the account from it.
        if (live.lock() && modelAlive.lock()) self->loadDevices();
      }(this, alive)
                                                          .detach();
    });
    status_.addRow(when, {}, syncButton_);
    if (int pending = model_.sync.pendingDrafts(); pending >= 1)
      status_.addText(t("mac.sync.pending", {}, pending), true);
  } else {
    status_.addText(t("mac.sync.local"), true);
  }
  devicesGroup_.set_visible(signedIn);
  // Signing out empties the list, so that a later sign-in does not start with the former account's
  // devices.
  if (!signedIn) devices_.clear();
  showDevices();

  storage_.clear();
  // The model may have no store. The row is then built from a default Usage, and its button, which
  // looks for the store again when pressed, does nothing.
  Store::Usage usage = model_.store ? model_.store->usage() : Store::Usage{};
  auto* show = Gtk::make_managed<Gtk::Button>(t("mac.sync.show"));
  show->signal_clicked().connect([this] {
    if (!model_.store) return;
    const auto file = model_.store->url();
    // The file chosen in the file manager; its folder opened where none can choose it.
    Navigation& nav = model_.navigation;
    // The fallback holds the navigation and its own copy of the folder, not the pane, so it does
    // not matter to it whether the pane is still open.
    showInFiles(file, model_.whileAlive([&nav, folder = file.parent_path()] {
      nav.openURL(Glib::filename_to_uri(folder.string()));
    }));
  });
  storage_.addRow(t("mac.sync.data", {{"size", byteCount(usage.bytes)}}, int(usage.count)), {},
                  show);
}

// Redraws from devices_ without asking the service. signOutButtons_ gets one slot per device, in
// the same order: with this device first of three it holds null, button, button.
void SyncPane::showDevices() {
  devicesGroup_.clear();
  signOutButtons_.clear();
  for (const auto& device : devices_) {
    std::string seen = device.lastSeen ? L10n::when(*device.lastSeen) : std::string();
    Gtk::Widget* end = nullptr;
    Gtk::Button* signOut = nullptr;
    if (device.thisDevice) {
      auto* mine = Gtk::make_managed<Gtk::Label>(t("mac.devices.this"));
      mine->add_css_class("tvn-secondary");
      end = mine;
    } else {
      signOut = Gtk::make_managed<Gtk::Button>(t("mac.devices.signout"));
      std::weak_ptr<bool> alive = alive_;
      // `device` is copied into the handler, because devices_ may be replaced while the request is
      // under way.
      signOut->signal_clicked().connect([this, alive, device] {
        // The lambda captures nothing and takes its values as parameters: a coroutine keeps copies
        // of its parameters, while captures would sit in the temporary closure, gone once this
        // statement ends.
        [](SyncPane* self, std::weak_ptr<bool> live, DeviceRow row) -> Task<void> {
          co_await revokeDevice(row, self->model_.sync.account());
          if (live.lock()) self->loadDevices();
        }(this, alive, device)
                                                                           .detach();
      });
      end = signOut;
    }
    devicesGroup_.addRow(device.name, seen, end);
    signOutButtons_.push_back(signOut);
  }
}

void SyncPane::loadDevices() {
  std::weak_ptr<bool> alive = alive_;
  [](SyncPane* self, std::weak_ptr<bool> live) -> Task<void> {
    // The qualifier picks the free function; the bare name would find this class's own method.
    auto rows = co_await tvn::loadDevices(self->model_.sync.account());
    // No result leaves devices_ as it was, while a result without rows counts as an answer and
    // empties the list.
    if (!live.lock() || !rows) co_return;
    // Signed out meanwhile: the list stays hidden and empty.
    if (!self->model_.sync.account()) co_return;
    self->devices_ = std::move(*rows);
    self->showDevices();
  }(this, alive)
                                                      .detach();
}

}  // namespace tvn
