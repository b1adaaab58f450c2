// app/sync: the model's sync area (sign-in and out, the sync run, usage, quota, preference sync).
//
// Account and sync as the model sees them: who is signed in, the sync status the window
// shows, when runs happen and the run itself, usage and the pencil's quota, the plan, the
// account's time zone and the push of preference changes. The account's storage and the
// service requests are Account's (account.h). Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/connection.h>
#include <nlohmann/json.hpp>

#include "account/account_info.h"
#include "sync/sync_status.h"
#include "account/web_auth.h"
#include "base/task.h"
#include "model/observed.h"

namespace tvn {

class AppModel;

// The pencil's quota when a limit applies: uses left, the limit, and uses made.
struct QuotaLimit {
  int64_t left = 0;
  int64_t limit = 0;
  int64_t used = 0;
  bool operator==(const QuotaLimit&) const = default;
};

class AccountSync {
 public:
  explicit AccountSync(AppModel& app) : app_(app) {}
  ~AccountSync();
  AccountSync(const AccountSync&) = delete;
  AccountSync& operator=(const AccountSync&) = delete;

  // ---- State ----
  Observed<std::optional<AccountInfo>> account;
  Observed<SyncStatus> syncStatus{SyncStatus::local};
  // Drafts with document updates the service has not taken yet.
  Observed<int> pendingDrafts{0};
  Observed<std::optional<double>> lastSync;
  Observed<bool> signingIn{false};
  Observed<std::optional<nlohmann::json>> quota;
  Observed<bool> online{true};
  Observed<std::optional<std::string>> planName;
  Observed<std::optional<std::string>> planId;
  Observed<std::optional<std::string>> accountZone;
  Observed<bool> syncingNow{false};
  bool syncing = false;
  std::optional<sigc::connection> syncTimer;  // the repeating 60-second sync timer
  bool applyingAccountPrefs = false;
  // When the last usage reply arrived, in seconds of the monotonic clock (monotonicSeconds).
  std::optional<double> usageAt;
  // How long a run waits for the page: its flush, and its document sync. Tests shorten them.
  std::chrono::milliseconds flushLimit{5000};
  std::chrono::milliseconds syncDocsLimit{120000};
  // The largest number of change pages one run pulls.
  int maxPages = 1000;
  // Pages in a row that bring no entries yet ask for more: past this many the pull stops and
  // the run counts as failed (its local changes are still sent).
  int maxEmptyPages = 20;
  // How long a run may take in all. One still under way then is ended and logged, so that a
  // step that never answers cannot hold every later run back. Tests shorten it.
  std::chrono::milliseconds runLimit{std::chrono::minutes(10)};
  // How long one turn of the main loop merges a page's changes before it lets the loop go
  // on: a long page is merged over several turns, as one write. Tests shorten it.
  std::chrono::milliseconds mergeSlice{20};

  // ---- Sync ----
  // Asks for one sync run without waiting; dropped while a run is under way.
  void syncSoon();
  // Starts the 60-second timer and the activation observer when they are not running, and
  // asks for a run in every case. Only while an account is signed in.
  void startSyncing();
  // The service rejected the token: no run passes until the user signs in again.
  void signedOutByServer();
  // The title of a draft kept as a new one after the service deleted it.
  static std::string recoveredTitle(const std::string& title);
  // One sync run; returns at once when signed out, already syncing or signed out by the
  // service.
  Task<void> syncNow();
  // Sync Now as the user chooses it: a run (the task ends with it), or a notice saying why
  // none starts.
  Task<void> syncNowAsked();
  // Counts the drafts with unsent document updates again.
  void recountPending();
  // The network path changed; a usable one asks for a run while syncing runs.
  void pathUpdated(bool usable);

  // ---- Quota and preferences ----
  // The pencil's quota when a limit applies; nothing when it is unknown or unlimited.
  std::optional<QuotaLimit> quotaLimited() const;
  // Sends "prefs.pending" to the account and, once accepted, drops from it what was sent.
  // Does nothing while signed out or with nothing queued; throws Account::APIError.
  Task<void> pushPrefs();
  // Sends the queue, then reads the account's preferences and applies them, but only while
  // nothing local waits to be sent. Throws Account::APIError; the run ends on it.
  Task<void> syncPrefs();

  // ---- Usage and plan ----
  // Reads the quota, plan and time zone from the service, unless fetched less than 60 s ago
  // (forced) or 600 s ago with a quota known (not forced). Silent; never throws.
  Task<void> refreshUsage(bool force);
  // The plan's name for the account controls; nothing while signed out or when unknown.
  std::optional<std::string> planLabel() const;
  // Shows the page's plans after a short pause, so a switch to the editor takes effect first.
  void openPlans();
  // Whether the system's time-zone database knows the identifier.
  static bool knownZone(const std::string& zone);
  // Seconds on the monotonic clock, the clock of usageAt.
  static double monotonicSeconds();

  // Waits for the page's flush, at most flushLimit; false when it did not answer in time.
  Task<bool> flushPage();

  // ---- Signing in and out (sign_in_out.cc) ----
  // The sign-in window; set by the application. Without it sign-in fails with the notice.
  WebAuth webAuth;
  // A browser sign-in, unless one is running or an account is signed in; the outcome shows
  // as the new account or as a notice. The task may be dropped.
  Task<void> signIn();
  // After the service refused the token: a browser sign-in that, when the same user comes
  // back, puts the new token in place of the refused one and syncs again, on the same
  // database. Another user is not taken (a notice says whom to sign in as): this account's
  // unsent drafts are in its database. The task may be dropped.
  Task<void> signInAgain();
  // Makes an account that is already saved the current one: the signed-out drafts and
  // folders move into its database, which becomes the store, and syncing starts.
  Task<void> adopt(AccountInfo info);
  // Asks the user, then signs out.
  void confirmSignOut();
  // Signs out, unless drafts still hold changes the service has not taken (then a notice
  // says how many), also after the service refused the token. Does nothing without an
  // account or while a sign-out is under way.
  Task<void> signOut();
  bool signingOut() const { return signingOut_; }

 private:
  friend class AppModel;  // start-up wires the quota's follow-up

  void quotaChanged();
  // One browser sign-in, which sets signingIn while it runs: a new account is adopted; with
  // `refused`, only that account's user is taken, in place of it (signInAgain).
  Task<void> browserSignIn(std::optional<AccountInfo> refused);
  // Drops every piece of account state and goes back to the signed-out database.
  Task<void> finishSignOut();
  // The steps of a run after its guard; false when it ended on the failure path without an
  // error to judge, or when the model or its store went away meanwhile.
  Task<bool> runSteps();
  // The service's changes, page by page; false when the model or its store went away. A
  // service whose cursor goes round in a circle or that keeps sending empty pages with more
  // to come ends the pull early: `cutShort` then says why.
  Task<bool> pull(std::optional<std::string>& cutShort);
  // Merges one page of changes as one write with its cursor, over as many turns of the main
  // loop as it takes; throws when the page cannot be stored (nothing of it is kept).
  Task<bool> mergePage(const nlohmann::json& reply, std::optional<std::int64_t> next);
  Task<bool> pushFolders();
  Task<bool> pushNotes();
  Task<bool> pushMeta();
  // True while the run numbered `run` may go on: the model lives, still holds the run's
  // store, and the run has not been ended at its time limit.
  bool runStillValid(const std::shared_ptr<bool>& alive, const void* store,
                     std::uint64_t run) const;

  AppModel& app_;
  bool watchingActivation_ = false;
  bool signingOut_ = false;
  // The number of the latest run; a run ended at its time limit is no longer the latest.
  std::uint64_t runNumber_ = 0;
};

}  // namespace tvn
