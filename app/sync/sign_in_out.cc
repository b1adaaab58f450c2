// Signing in and out, as the model does it: the sign-in action, taking over a new account
// (the signed-out drafts move into its database), signing in again to an account whose token
// the service refused, the confirmed sign-out that refuses while work is unsynced, and the
// reset back to the signed-out database. Signing in never loses local work, and neither does
// signing out: an account's database stays on disk.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <glibmm/main.h>

#include "account/account.h"
#include "sync/account_sync.h"
#include "account/safari_bridge.h"
#include "base/diag.h"
#include "model/app_model.h"
#include "model/desktop_search.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

// Sets a flag of the model for as long as the task holding it runs, and clears it when the
// task ends by whatever road, unless the model is gone by then.
struct FlagUntilDone {
  FlagUntilDone(bool& flag, std::shared_ptr<bool> alive) : flag_(flag), alive_(std::move(alive)) {
    flag_ = true;
  }
  ~FlagUntilDone() {
    if (*alive_) flag_ = false;
  }
  FlagUntilDone(const FlagUntilDone&) = delete;
  FlagUntilDone& operator=(const FlagUntilDone&) = delete;

 private:
  bool& flag_;
  std::shared_ptr<bool> alive_;
};

}  // namespace

Task<void> AccountSync::signIn() {
  if (account() || signingIn()) co_return;
  co_await browserSignIn(std::nullopt);
}

Task<void> AccountSync::signInAgain() {
  if (!account() || signingIn() || syncStatus() != SyncStatus::signedOut) co_return;
  co_await browserSignIn(*account());
}

Task<void> AccountSync::browserSignIn(std::optional<AccountInfo> refused) {
  auto alive = app_.alive();
  signingIn = true;
  std::optional<std::string> failure;
  try {
    // Signing in again, only the refused account's user is kept: its database holds the
    // drafts that wait for it.
    auto browsing =
        Account::signIn(webAuth, refused ? std::optional(refused->userId) : std::nullopt);
    AccountInfo info = co_await browsing;
    if (!*alive) co_return;
    if (!refused) {
      co_await adopt(std::move(info));
    } else if (!account()) {
      // Signed out meanwhile (nothing was waiting): the account just saved goes as well.
      co_await Account::clear();
      if (!*alive) co_return;
    } else if (account() == refused) {
      // The new device token takes the refused one's place; the database stays the store.
      SafariBridge::share(info);
      account = info;
      syncStatus = SyncStatus::synced;
      usageAt.reset();
      startSyncing();
    }
  } catch (const Account::APIError& e) {
    if (e.code == "other_user" && refused)
      app_.say(t("mac.signin.other_user", {{"email", refused->email}}));
    else if (e.code != "cancelled")
      failure = e.code;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!*alive) co_return;
  if (failure) {
    diag("account: sign-in failed: " + *failure);
    app_.say(t("mac.signin.failed"));
  }
  signingIn = false;
}

Task<void> AccountSync::adopt(AccountInfo info) {
  auto alive = app_.alive();
  // The token is already in the cache (save() or the keyring restore put it there), so the
  // sign-in file and everything below read the new account's token.
  SafariBridge::share(info);
  // The page writes out what it holds while the signed-out database is still the store.
  co_await flushPage();
  if (!*alive) co_return;
  if (app_.session.editor) co_await app_.session.editor->setAccount(false);
  if (!*alive) co_return;

  auto accountStore = AppModel::openStore(info);
  // The settings on disk name the account before its drafts move: a process ended between
  // the two (settings are written a little later) would start signed out, with every draft
  // out of sight in the account's database.
  Defaults::flush();
  auto moved = app_.store->moveDrafts(*accountStore);
  app_.store = std::move(accountStore);
  account = info;
  DesktopSearch::shared().use(*app_.store, info.key());
  syncStatus = SyncStatus::synced;
  // A queue left over from an earlier account is never sent to this one.
  Defaults::remove("prefs.pending");
  usageAt.reset();
  app_.library.reloadList();
  // Said before anything can be lost: the drafts stay where they were, untouched.
  if (!moved) app_.say(t("mac.signin.drafts_stayed"));

  if (app_.session.editor) co_await app_.session.editor->setAccount(true);
  if (!*alive) co_return;
  app_.navigation.loadCurrent();
  startSyncing();
}

void AccountSync::confirmSignOut() {
  if (!account() || !app_.ask) return;
  Question question{t("mac.account.signout_confirm", {{"email", account()->email}}),
                    t("mac.account.signout_body"), t("mac.account.signout"),
                    t("app.action.cancel")};
  app_.ask(question, app_.whileAlive([this] { signOut().detach(); }));
}

Task<void> AccountSync::signOut() {
  if (!account() || signingOut_) co_return;
  auto alive = app_.alive();
  const AccountInfo leaving = *account();
  FlagUntilDone busy(signingOut_, alive);

  co_await flushPage();
  if (!*alive) co_return;
  // The run does nothing once the service has refused the token; the drafts it could not
  // send keep the account all the same. Signed out, they would sit in a database that only
  // this account opens, out of reach of whoever signs in next. The way out is signing in
  // again (signInAgain), after which they go out.
  co_await syncNow();
  if (!*alive || account() != leaving) co_return;
  const auto pending = app_.store->pendingCount();
  if (pending > 0 || !app_.store->needingSync().empty()) {
    const auto count = std::max<std::int64_t>(app_.store->pendingCount(), 1);
    app_.say(t("mac.signout.pending", {}, count));
    co_return;
  }

  try {
    auto revoke = Account::request("DELETE", "/devices/" + std::to_string(leaving.device),
                                   std::nullopt, Account::token());
    co_await revoke;
  } catch (const std::exception& e) {
    // Offline, or already revoked: signing out goes on all the same.
    diag(std::string("account: the device was not signed out at the service: ") + e.what());
  }
  if (!*alive) co_return;
  co_await finishSignOut();
}

Task<void> AccountSync::finishSignOut() {
  auto alive = app_.alive();
  co_await Account::clear();
  if (!*alive) co_return;
  SafariBridge::clear();
  if (syncTimer) {
    syncTimer->disconnect();
    syncTimer.reset();
  }
  account = std::nullopt;
  quota = std::nullopt;
  planName = std::nullopt;
  planId = std::nullopt;
  accountZone = std::nullopt;
  usageAt.reset();
  app_.session.here = std::vector<std::string>{};
  syncStatus = SyncStatus::local;

  if (app_.session.editor) co_await app_.session.editor->setAccount(false);
  if (!*alive || account()) co_return;  // signed in again meanwhile: that store stays
  app_.store = AppModel::openStore(std::nullopt);
  DesktopSearch::shared().use(*app_.store, std::nullopt);
  app_.library.reloadList();
  auto live = app_.library.liveDocs();
  app_.navigation.currentUid = live.empty() ? Store::newUid() : live.front().uid;
  app_.navigation.loadCurrent();
}

}  // namespace tvn
