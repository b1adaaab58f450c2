#include "model/refused_saves.h"

#include <glibmm/main.h>

#include <utility>

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

RefusedSaves::RefusedSaves(AppModel& app, std::function<bool(const op::Save&)> save)
    : app_(app), save_(std::move(save)) {}

RefusedSaves::~RefusedSaves() {
  timer_.disconnect();
}

void RefusedSaves::refused(const op::Save& save) {
  const bool first = kept_.empty() && !retrying_;
  kept_.insert_or_assign(save.uid, save);
  // The first refusal replaces whatever notice shows: the user must learn that typing is not
  // being kept. Later ones only bring it back when no other notice shows.
  if (first || !app_.notice()) app_.sayHeld(t("app.store.not_saved"));
  schedule();
}

void RefusedSaves::stored(const std::string& uid) {
  if (!kept_.erase(uid) || !kept_.empty() || retrying_) return;
  timer_.disconnect();
  app_.unsay(t("app.store.not_saved"));
}

void RefusedSaves::schedule() {
  if (timer_.connected()) return;
  timer_ = Glib::signal_timeout().connect(
      [this] {
        timer_ = sigc::connection();  // this source ends here; retry() may start the next
        retry();
        return false;
      },
      static_cast<unsigned>(retryEvery.count()));
}

void RefusedSaves::retry() {
  // Each save is taken out before it is offered again: a refusal puts it back. One that is no
  // longer a save at all (its draft emptied and gone) is simply dropped.
  retrying_ = true;
  for (const auto& [uid, save] : std::exchange(kept_, {})) save_(save);
  retrying_ = false;
  if (kept_.empty()) {
    app_.unsay(t("app.store.not_saved"));
    return;
  }
  if (!app_.notice()) app_.sayHeld(t("app.store.not_saved"));
  schedule();
}

}  // namespace tvn
