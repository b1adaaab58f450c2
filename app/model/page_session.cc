// The page session's boot: what the editor page starts with, and the picture of it that
// the next launch shows until the page is ready.
#include "model/page_session.h"

#include "account/account.h"
#include "base/timing.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "model/launch_snapshot.h"
#include "model/record_json.h"
#include "platform/defaults.h"

namespace tvn {

// currentBoot falls back to this when the store has no record of the current uid, so the page
// still gets an object with a uid to work under.
Json PageSession::blank(const std::string& uid) {
  return Json{{"uid", uid},    {"title", ""},     {"y_state", nullptr}, {"y_seq", 0},
              {"snap_seq", 0}, {"json", nullptr}, {"on_server", false}, {"remote_seq", 0}};
}

BootInputs PageSession::bootInputs(const Json& first, const std::optional<Json>& place) const {
  BootInputs in;
  in.locale = L10n::locale();
  in.prefs = app_.preferences.prefs().forWeb();
  in.first = first;
  // Only the fact of an account is set here; the page gets the token through the callback in
  // links(), at the time it asks.
  in.signedIn = app_.sync.account().has_value();
  in.place = place;
  // This key and "log.pending" are the ones handle() writes under, so they must change together.
  in.session = Defaults::getString("session.settings");
  in.log = Defaults::getString("log.pending");
  in.server = Account::server();
  in.translations = L10n::raw();
  return in;
}

BootInputs PageSession::currentBoot() const {
  auto record = app_.store->record(app_.navigation.currentUid());
  return bootInputs(record ? recordJson(*record) : blank(app_.navigation.currentUid()),
                    std::nullopt);
}

Task<void> PageSession::takeSnapshot() {
  // Without an early return here the picture could show another route, an unfinished page or focus
  // mode; an empty snapshotForQuit would throw when called.
  if (app_.navigation.route() != Route::doc || !app_.navigation.editorShown() ||
      app_.navigation.inFocus() || !app_.services().snapshotForQuit)
    co_return;
  struct Shot {
    std::optional<std::string> png;
    double width = 0;
    double height = 0;
  };
  // The coroutine resumes only once done is called, so snapshotForQuit has to report a failure
  // too, as a missing png.
  auto shot = co_await awaitCallback<Shot>([this](std::function<void(Shot)> done) {
    app_.services().snapshotForQuit([done](std::optional<std::string> png, double w, double h) {
      done(Shot{std::move(png), w, h});
    });
  });
  if (shot.png)
    LaunchSnapshot::save(*shot.png, app_.navigation.currentUid(), shot.width, shot.height);
}

}  // namespace tvn
