// The editor page's fire-and-forget messages: its life cycle, the open draft's live counts,
// the outcome of its document sync, typing, and requests only the application can serve.
#include <algorithm>

#include "base/timing.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

// A missing key and a value that is not a string give the same empty answer, so callers need no
// check of their own.
std::optional<std::string> textOf(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string textOrEmpty(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts; a missing key, a number or the text "true" reads as false.
bool flagOf(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// Stores a JSON text the page keeps across launches, unless it is larger than the page's
// own limit for it; a longer text leaves the stored one as it was.
void keepPageText(const Json& body, const char* key, size_t maxBytes) {
  if (auto json = textOf(body, "json"); json && json->size() <= maxBytes)
    Defaults::setString(key, *json);
}

}  // namespace

// Each message is handled by its type alone, and an unknown type is ignored. Fields are checked
// before use, as a message may lack them.
void AppModel::handle(const std::string& type, const Json& body) {
  if (type == "html" || type == "script") {
    Timing::mark("page." + type);
  } else if (type == "ready") {
    Timing::mark("editor.ready");
    // A page that names no uid also differs from the current one, so it is given the draft to
    // load.
    if (textOf(body, "uid") != currentUid()) loadCurrent();
    if (account()) startSyncing();
  } else if (type == "loaded") {
    pageLoaded();
  } else if (type == "stats") {
    liveTitle.set(textOrEmpty(body, "title"));
    liveHint.set(textOrEmpty(body, "hint"));
    stats = Stats{toInt(body, "words"), toInt(body, "sel"), toInt(body, "chars"),
                  toInt(body, "minutes")};
  } else if (type == "sync") {
    // A late message about a draft no longer open must not change the status shown for the present
    // one.
    if (textOf(body, "uid") != currentUid() || !account()) return;
    auto state = textOf(body, "state");
    // A missing or unknown state is taken as synced.
    syncStatus = (state ? parseSyncStatus(*state) : std::nullopt).value_or(SyncStatus::synced);
    if (syncStatus() == SyncStatus::signedOut) signedOutByServer();
    // The places are taken all or none: one entry that is not a string, or no array at all, leaves
    // `here` empty.
    std::vector<std::string> places;
    if (auto it = body.find("here"); it != body.end() && it->is_array()) {
      bool allText =
          std::all_of(it->begin(), it->end(), [](const Json& v) { return v.is_string(); });
      if (allText)
        for (const auto& v : *it) places.push_back(v.get<std::string>());
    }
    here = std::move(places);
  } else if (type == "merged") {
    say(t("mac.sync.merged"));
  } else if (type == "restored") {
    say(t("sync.restored.here"));
  } else if (type == "gone") {
    // Only the open draft with edits is recovered; the task is detached and runs on after this
    // returns.
    if (textOf(body, "uid") == currentUid() && flagOf(body, "edits"))
      keepGoneDraft(currentUid()).detach();
  } else if (type == "synced") {
    if (auto uid = textOf(body, "uid")) {
      if (auto row = store->rowFor(*uid)) {
        // The row is replaced in a copy, which is then assigned to `docs` whole. A draft missing
        // from the list is not added.
        auto list = docs();
        auto it =
            std::find_if(list.begin(), list.end(), [&](const DocRow& d) { return d.uid == *uid; });
        if (it != list.end()) {
          *it = *row;
          docs = std::move(list);
        }
      }
    }
    draftsChanged_.emit();
    recountPending();
  } else if (type == "quota") {
    auto it = body.find("quota");
    if (it != body.end() && it->is_object())
      quota = *it;
    else
      quota = std::nullopt;
  } else if (type == "typing") {
    // While `typing` is set, further messages do nothing, so the toolbar is told to fade once and
    // not at each key.
    if (typing || inFocus()) return;
    typing = true;
    mouseTravel = 0;
    toolbarFade.emit(true);
  } else if (type == "open") {
    if (auto path = textOf(body, "path")) openSite(*path);
  } else if (type == "pencil") {
    say(t("mac.pencil.account"));
  } else if (type == "panel") {
    panelOpen = textOf(body, "kind");
  } else if (type == "exitFocus") {
    if (inFocus()) toggleFocus();
  } else if (type == "focus") {
    // toggleFocus flips the mode, so it is called only when the page and the model differ; a
    // repeated "on" would otherwise leave focus.
    if (flagOf(body, "on") != inFocus()) toggleFocus();
  } else if (type == "sessionSettings") {
    keepPageText(body, "session.settings", 4095);
  } else if (type == "logPending") {
    keepPageText(body, "log.pending", 65535);
  } else if (type == "reading") {
    reading = flagOf(body, "on");
  } else if (type == "saveFile") {
    auto name = textOf(body, "name");
    auto text = textOf(body, "text");
    if (name && text) save(*text, *name);
  }
}

// Keys are released at each load, but the rest runs only while editorShown is still false.
void AppModel::pageLoaded() {
  Timing::mark("editor.loaded");
  if (editor) editor->releaseKeys();
  if (editorShown()) return;
  editorShown = true;
  // The launch picture stays a moment longer, so the page is painted before it goes.
  auto alive = alive_;
  // The model may be gone when the timeout fires, so the shared flag is tested before any member
  // is touched.
  Glib::signal_timeout().connect_once(
      [this, alive] {
        if (*alive && launchSnapshot()) launchSnapshot = std::nullopt;
      },
      200);
}

// `uid` is taken by value because the coroutine outlives the caller's string.
Task<void> AppModel::keepGoneDraft(std::string uid) {
  auto alive = alive_;
  // The page is flushed first, so that its last edits can reach the store before the draft is
  // recovered from there. The model may go during the wait, hence the test that follows.
  if (editor) co_await editor->flush();
  if (!*alive) co_return;
  std::string title;
  for (const auto& d : docs()) {
    if (d.uid == currentUid()) {
      title = d.title.empty() ? d.firstSentence() : d.title;
      break;
    }
  }
  auto fresh = store->recoverAsNew(uid, recoveredTitle(title));
  // When recovery fails, the open draft and the list stay as they are.
  if (!fresh) co_return;
  // The new uid is set before loadCurrent, so that the page is given the recovered draft and not
  // the one that is gone.
  currentUid = *fresh;
  reloadList();
  loadCurrent();
  say(t("sync.recovered"));
  syncSoon();
}

}  // namespace tvn
