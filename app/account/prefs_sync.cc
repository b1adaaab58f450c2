// Preference sync: changes made while signed in wait in "prefs.pending" until the account
// has taken them; what was sent leaves the queue only once it was accepted.
#include "account/account.h"
#include "account/account_sync.h"
#include "model/app_model.h"
#include "model/prefs.h"

namespace tvn {

Task<void> AccountSync::pushPrefs() {
  Json queued = Prefs::pending();
  if (!account() || queued.empty()) co_return;
  auto token = Account::token();
  co_await Account::request("PATCH", "/me/prefs", queued, std::move(token));
  // Only what was sent leaves the queue: a change made meanwhile waits for the next sending.
  Prefs::retire(queued);
}

}  // namespace tvn
