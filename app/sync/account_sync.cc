// When sync runs happen: asked for by every trigger, never queued. A request made while a
// run is under way is dropped by the run's guard; the 60-second timer picks up the rest.
#include "sync/account_sync.h"

#include <glibmm/main.h>

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

AccountSync::~AccountSync() {
  if (syncTimer) syncTimer->disconnect();
}

void AccountSync::syncSoon() {
  syncNow().detach();
}

void AccountSync::startSyncing() {
  if (syncTimer) {
    syncSoon();
    return;
  }
  auto alive = app_.alive();
  syncTimer = Glib::signal_timeout().connect_seconds(
      [this, alive] {
        if (*alive) syncSoon();
        return true;
      },
      60);
  if (app_.services().watchActivation && !watchingActivation_) {
    // The observer stays after syncing stops, like the model it belongs to.
    watchingActivation_ = true;
    app_.services().watchActivation([this, alive] {
      if (!*alive) return;
      syncSoon();
      refreshUsage(true).detach();
    });
  }
  syncSoon();
}

void AccountSync::signedOutByServer() {
  if (!account()) return;
  syncStatus = SyncStatus::signedOut;
  if (syncTimer) {
    syncTimer->disconnect();
    syncTimer.reset();
  }
}

std::string AccountSync::recoveredTitle(const std::string& title) {
  return t("sync.recovered_title", {{"title", title.empty() ? t("editor.new") : title}});
}

void AccountSync::pathUpdated(bool usable) {
  online = usable;
  // Every usable update counts while syncing runs, not only a change from offline.
  if (online() && account() && syncTimer) syncSoon();
}

void AccountSync::recountPending() {
  pendingDrafts = app_.store->pendingCount();
}

}  // namespace tvn
