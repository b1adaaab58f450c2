// The editor page's fire-and-forget messages: its life cycle, the open draft's live counts,
// the outcome of its document sync, typing, and requests only the application can serve.
#include <algorithm>

#include "base/json_read.h"
#include "base/timing.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

// Stores a JSON text the page keeps across launches, unless it is larger than the page's
// own limit for it; a longer text leaves the stored one as it was.
void keepPageText(const Json& body, const char* key, size_t maxBytes) {
  if (auto json = json::text(body, "json"); json && json->size() <= maxBytes)
    Defaults::setString(key, *json);
}

}  // namespace

void PageSession::handle(const std::string& type, const Json& body) {
  if (type == "html" || type == "script") {
    Timing::mark("page." + type);
  } else if (type == "ready") {
    Timing::mark("editor.ready");
    if (json::text(body, "uid") != app_.navigation.currentUid()) app_.navigation.loadCurrent();
    if (app_.sync.account()) app_.sync.startSyncing();
  } else if (type == "loaded") {
    pageLoaded();
  } else if (type == "stats") {
    app_.navigation.liveTitle.set(json::text(body, "title").value_or(""));
    app_.navigation.liveHint.set(json::text(body, "hint").value_or(""));
    app_.navigation.stats =
        Stats{json::integer(body, "words").value_or(0), json::integer(body, "sel").value_or(0),
              json::integer(body, "chars").value_or(0), json::integer(body, "minutes").value_or(0)};
  } else if (type == "sync") {
    if (json::text(body, "uid") != app_.navigation.currentUid() || !app_.sync.account()) return;
    auto state = json::text(body, "state");
    app_.sync.syncStatus =
        (state ? parseSyncStatus(*state) : std::nullopt).value_or(SyncStatus::synced);
    if (app_.sync.syncStatus() == SyncStatus::signedOut) app_.sync.signedOutByServer();
    std::vector<std::string> places;
    if (auto it = body.find("here"); it != body.end() && it->is_array()) {
      bool allText =
          std::all_of(it->begin(), it->end(), [](const Json& v) { return v.is_string(); });
      if (allText)
        for (const auto& v : *it) places.push_back(v.get<std::string>());
    }
    here = std::move(places);
  } else if (type == "merged") {
    app_.say(t("mac.sync.merged"));
  } else if (type == "restored") {
    app_.say(t("sync.restored.here"));
  } else if (type == "gone") {
    if (json::text(body, "uid") == app_.navigation.currentUid() &&
        json::flag(body, "edits").value_or(false))
      keepGoneDraft(app_.navigation.currentUid()).detach();
  } else if (type == "synced") {
    if (auto uid = json::text(body, "uid")) {
      if (auto row = app_.store->rowFor(*uid)) {
        auto list = app_.library.docs();
        auto it =
            std::find_if(list.begin(), list.end(), [&](const DocRow& d) { return d.uid == *uid; });
        if (it != list.end()) {
          *it = *row;
          app_.library.docs = std::move(list);
        }
      }
    }
    app_.library.draftsChanged_.emit();
    app_.sync.recountPending();
  } else if (type == "quota") {
    auto it = body.find("quota");
    if (it != body.end() && it->is_object())
      app_.sync.quota = *it;
    else
      app_.sync.quota = std::nullopt;
  } else if (type == "typing") {
    if (app_.navigation.typing || app_.navigation.inFocus()) return;
    app_.navigation.typing = true;
    app_.navigation.mouseTravel = 0;
    app_.navigation.toolbarFade.emit(true);
  } else if (type == "open") {
    if (auto path = json::text(body, "path")) app_.navigation.openSite(*path);
  } else if (type == "pencil") {
    app_.say(t("mac.pencil.account"));
  } else if (type == "panel") {
    panelOpen = json::text(body, "kind");
  } else if (type == "exitFocus") {
    if (app_.navigation.inFocus()) app_.navigation.toggleFocus();
  } else if (type == "focus") {
    if (json::flag(body, "on").value_or(false) != app_.navigation.inFocus())
      app_.navigation.toggleFocus();
  } else if (type == "sessionSettings") {
    keepPageText(body, "session.settings", 4095);
  } else if (type == "logPending") {
    keepPageText(body, "log.pending", 65535);
  } else if (type == "reading") {
    reading = json::flag(body, "on").value_or(false);
  } else if (type == "saveFile") {
    auto name = json::text(body, "name");
    auto text = json::text(body, "text");
    if (name && text) app_.commands.save(*text, *name);
  }
}

void PageSession::pageLoaded() {
  Timing::mark("editor.loaded");
  if (editor) editor->releaseKeys();
  if (app_.navigation.editorShown()) return;
  app_.navigation.editorShown = true;
  // The launch picture stays a moment longer, so the page is painted before it goes.
  auto alive = app_.alive();
  Glib::signal_timeout().connect_once(
      [this, alive] {
        if (*alive && app_.navigation.launchSnapshot())
          app_.navigation.launchSnapshot = std::nullopt;
      },
      200);
}

Task<void> PageSession::keepGoneDraft(std::string uid) {
  auto alive = app_.alive();
  if (editor) co_await editor->flush();
  if (!*alive) co_return;
  std::string title;
  for (const auto& d : app_.library.docs()) {
    if (d.uid == app_.navigation.currentUid()) {
      title = d.title.empty() ? d.firstSentence() : d.title;
      break;
    }
  }
  auto fresh = app_.store->recoverAsNew(uid, app_.sync.recoveredTitle(title));
  if (!fresh) co_return;
  app_.navigation.currentUid = *fresh;
  app_.library.reloadList();
  app_.navigation.loadCurrent();
  app_.say(t("sync.recovered"));
  app_.sync.syncSoon();
}

}  // namespace tvn
