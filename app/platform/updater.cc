/*
 * Fetches the release feed, on a timer or on request, and reports the verdict through the offer
 * and quiet callbacks. The delayed start and the resumed check both test a weak reference to
 * alive_ before touching the object, since either may run after it is gone.
 */
#include "platform/updater.h"

#include <glibmm/main.h>

#include "base/app_info.h"
#include "base/diag.h"
#include "platform/defaults.h"

namespace tvn {

Updater& Updater::shared() {
  // Lives until exit, like the application. It starts a little after launch, so it never
  // competes with start-up.
  static Updater* updater = new Updater(AppInfo::shared().updatePublicKey,
                                        AppInfo::shared().version, std::chrono::seconds(3));
  return *updater;
}

Updater::Updater(std::string publicKey, std::string currentVersion,
                 std::optional<std::chrono::milliseconds> startAfter)
    : publicKey_(std::move(publicKey)), currentVersion_(std::move(currentVersion)) {
  // Without startAfter no timer is set, and start must be called for the automatic check to run.
  if (!hasController() || !startAfter) return;
  std::weak_ptr<bool> alive = alive_;
  Glib::signal_timeout().connect_once(
      [this, alive] {
        if (alive.lock()) start();
      },
      unsigned(startAfter->count()));
}

void Updater::start() {
  if (started_) return;
  started_ = true;
  canCheckChanged_.emit();
  if (automaticChecks()) checkNow(false).detach();
}

bool Updater::automaticChecks() const {
  return Defaults::getBool("update.auto").value_or(true);
}

void Updater::setAutomaticChecks(bool on) {
  Defaults::setBool("update.auto", on);
}

Task<void> Updater::checkNow(bool byUser) {
  // The checking_ flag lets one fetch run at a time; a call made meanwhile ends without a report.
  if (!hasController() || !fetchFeed || checking_) co_return;
  checking_ = true;
  std::weak_ptr<bool> alive = alive_;
  auto reply = co_await fetchFeed();
  if (!alive.lock()) co_return;
  // Cleared before the callbacks, so one of them may begin another check.
  checking_ = false;
  if (!reply) {
    diag("update check: the release feed could not be read");
    if (byUser && quiet) quiet(std::nullopt);
    co_return;
  }
  FeedCheck check = checkFeed(*reply, publicKey_, currentVersion_);
  if (check.verdict == FeedVerdict::newer && check.release) {
    // A newer release is offered whoever asked; the other outcomes reach quiet only when byUser is
    // set.
    if (offer) offer(*check.release);
    co_return;
  }
  diag(std::string("update check: nothing offered, the feed is ") + to_string(check.verdict));
  if (byUser && quiet) quiet(check.verdict);
}

}  // namespace tvn
