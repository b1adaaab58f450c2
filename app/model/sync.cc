// When sync runs happen: asked for by every trigger, never queued. A request made while a
// run is under way is dropped by the run's guard; the 60-second timer picks up the rest.
#include <glibmm/main.h>

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

void AppModel::syncSoon() {
  syncNow().detach();
}

Task<void> AppModel::syncNow() {
  if (!account() || syncing || syncStatus() == SyncStatus::signedOut) co_return;
  syncing = true;
  syncingNow = true;
  // The steps of a run (preferences, changes, outboxes, documents) are the account's sync;
  // until they are wired in, a run only marks its start and end.
  syncingNow = false;
  syncing = false;
}

void AppModel::startSyncing() {
  if (syncTimer) {
    syncSoon();
    return;
  }
  auto alive = alive_;
  syncTimer = Glib::signal_timeout().connect_seconds(
      [this, alive] {
        if (*alive) syncSoon();
        return true;
      },
      60);
  if (services_.watchActivation && !watchingActivation_) {
    // The observer stays after syncing stops, like the model it belongs to.
    watchingActivation_ = true;
    services_.watchActivation([this, alive] {
      if (*alive) syncSoon();
    });
  }
  syncSoon();
}

void AppModel::signedOutByServer() {
  if (!account()) return;
  syncStatus = SyncStatus::signedOut;
  if (syncTimer) {
    syncTimer->disconnect();
    syncTimer.reset();
  }
}

std::string AppModel::recoveredTitle(const std::string& title) {
  return t("sync.recovered_title", {{"title", title.empty() ? t("editor.new") : title}});
}

}  // namespace tvn
