// Preference sync: changes made while signed in wait in "prefs.pending" until the account
// has taken them; what was sent leaves the queue only once it was accepted. The account's
// own preferences are taken only while nothing local waits, so a queued change is never
// overwritten by the service's older value.
#include "account/account.h"
#include "sync/account_sync.h"
#include "base/json_read.h"
#include "model/app_model.h"
#include "model/prefs.h"

namespace tvn {

Task<void> AccountSync::pushPrefs() {
  Json queued = Prefs::pending();
  if (!account() || queued.empty()) co_return;
  auto token = Account::token();
  co_await Account::request("PATCH", "/me/prefs", queued, std::move(token),
                            Account::ReplyLimit::prefs);
  // Only what was sent leaves the queue: a change made meanwhile waits for the next sending.
  Prefs::retire(queued);
}

Task<void> AccountSync::syncPrefs() {
  auto alive = app_.alive();
  co_await pushPrefs();
  if (!*alive || !account()) co_return;
  Json reply = co_await Account::request("GET", "/me/prefs", std::nullopt, Account::token(),
                                         Account::ReplyLimit::prefs);
  if (!*alive || !account() || !Prefs::pending().empty()) co_return;
  const Json* web = json::object(reply, "prefs");
  if (!web) co_return;
  Prefs merged = app_.preferences.prefs().merging(*web);
  if (merged == app_.preferences.prefs()) co_return;
  // Applied, saved and shown, but not queued to be sent back.
  applyingAccountPrefs = true;
  app_.preferences.prefs = merged;
  applyingAccountPrefs = false;
}

}  // namespace tvn
