// Sync runs: one at a time, only while an account is signed in.
#include "model/app_model.h"

namespace tvn {

void AppModel::syncSoon() {
  if (syncing) return;
  syncNow().detach();
}

Task<void> AppModel::syncNow() {
  if (!account() || syncing || syncStatus() == SyncStatus::signedOut) co_return;
  syncing = true;
  syncingNow = true;
  // The steps of a run (preferences, changes, outboxes, documents) join here as the
  // account's sync is built; until then a signed-in run only marks its start and end.
  syncingNow = false;
  syncing = false;
}

}  // namespace tvn
