// A change of the display preferences: it is saved, shown by the page, applied to the
// application's look and, when the user made it while signed in, queued in "prefs.pending"
// and sent to the account once the changes have paused for half a second.
#include "model/prefs_change.h"

#include <glibmm/main.h>

#include "account/account.h"
#include "model/app_model.h"

namespace tvn {

void Debounce::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  timer_.disconnect();
  timer_ = Glib::signal_timeout().connect(
      [fire = std::move(fire)] {
        fire();
        return false;
      },
      static_cast<unsigned>(delay.count()));
}

void Preferences::wirePrefs() {
  shownPrefs_ = prefs();
  prefs.onSet([this] {
    Prefs previous = std::exchange(shownPrefs_, prefs());
    if (prefs() == previous) return;
    prefs().save();
    if (app_.session.editor) app_.session.editor->setPrefs(prefs());
    applyAppearance();
    // The account's own preferences, being applied by the sync, are not sent back to it.
    if (!app_.sync.applyingAccountPrefs) prefsChanged(previous);
  });
}

void Preferences::prefsChanged(const Prefs& previous) {
  // Changes made while signed out stay on this machine.
  if (!app_.sync.account()) return;
  Prefs::queue(prefs().changes(previous));
  prefsPush.start(prefsPushDelay, [this] {
    [](Task<void> push) -> Task<void> {
      try {
        co_await push;
      } catch (const Account::APIError& e) {
        // The queue stays as it is; the next change or sync run sends it.
        diag(std::string("prefs: not sent: ") + e.what());
      }
    }(app_.sync.pushPrefs())
                               .detach();
  });
}

void Preferences::applyAppearance() {
  if (!app_.services().applyAppearance) return;
  const auto& theme = prefs().theme;
  app_.services().applyAppearance(theme == "ink" ? "dark" : theme == "system" ? "system" : "light");
}

}  // namespace tvn
