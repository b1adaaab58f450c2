// The editor page's fire-and-forget messages: its life cycle, the open draft's live counts,
// the outcome of its document sync, typing, and requests only the application can serve.
#include <algorithm>
#include <variant>

#include "account/account.h"
#include "base/overloaded.h"
#include "base/timing.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "model/row_lookup.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

// Stores a JSON text the page keeps across launches, unless it is larger than the page's
// own limit for it; a longer text leaves the stored one as it was.
void keepPageText(const std::optional<std::string>& json, const char* key, size_t maxBytes) {
  if (json && json->size() <= maxBytes) Defaults::setString(key, *json);
}

}  // namespace

void PageSession::handle(const PageMessage& message) {
  auto& nav = app_.navigation;
  std::visit(
      Overloaded{
          [](const msg::Html&) { Timing::mark("page.html"); },
          [](const msg::Script&) { Timing::mark("page.script"); },
          [&](const msg::Ready& m) {
            Timing::mark("editor.ready");
            if (m.uid != nav.currentUid()) nav.loadCurrent();
            if (app_.sync.account()) app_.sync.startSyncing();
          },
          [&](const msg::Loaded&) { pageLoaded(); },
          [&](const msg::Stats& m) {
            // Counts of the draft being left come late: the window shows the page's next.
            if (m.uid && *m.uid != nav.currentUid()) return;
            nav.showDraft(nav.currentUid(), m.title, m.hint,
                          Stats{m.words, m.sel, m.chars, m.minutes});
          },
          [&](const msg::Sync& m) {
            if (m.uid != nav.currentUid() || !app_.sync.account()) return;
            const auto reported =
                (m.state ? parseSyncStatus(*m.state) : std::nullopt).value_or(SyncStatus::synced);
            here = m.here;
            // Edits waiting say nothing of the token: after the service refused it, only its
            // own answer to the page, or signing in again, ends the signed-out state.
            const bool waiting = reported == SyncStatus::pending || reported == SyncStatus::syncing;
            if (waiting && app_.sync.syncStatus() == SyncStatus::signedOut) return;
            app_.sync.syncStatus = reported;
            if (app_.sync.syncStatus() == SyncStatus::signedOut) app_.sync.signedOutByServer();
          },
          [&](const msg::Merged& m) {
            if (!m.both) {
              app_.say(t("mac.sync.merged"));
              return;
            }
            auto row = m.uid ? app_.store->rowFor(*m.uid) : std::nullopt;
            const bool titled = row && !row->title.empty();
            app_.say(t("sync.kept_both", {{"title", titled ? row->title : t("editor.new")}}));
          },
          [&](const msg::Restored&) { app_.say(t("sync.restored.here")); },
          [&](const msg::Gone& m) {
            if (m.uid == nav.currentUid() && m.edits) keepGoneDraft(nav.currentUid()).detach();
          },
          [&](const msg::Synced& m) {
            if (m.uid) {
              if (auto row = app_.store->rowFor(*m.uid)) {
                auto list = app_.library.docs();
                if (auto at = indexOf(list, *m.uid)) {
                  list[*at] = *row;
                  app_.library.docs = std::move(list);
                }
              }
            }
            app_.library.draftsChanged_.emit();
            app_.sync.recountPending();
          },
          [&](const msg::Quota& m) { app_.sync.quota = m.quota; },
          [&](const msg::Typing&) {
            if (nav.typing || nav.inFocus()) return;
            nav.typing = true;
            nav.mouseTravel = 0;
            nav.toolbarFade.emit(true);
          },
          [&](const msg::Open& m) {
            if (m.path) nav.openSite(*m.path);
          },
          [&](const msg::Pencil&) { app_.say(t("mac.pencil.account")); },
          [&](const msg::Panel& m) { panelOpen = m.kind; },
          [&](const msg::ExitFocus&) {
            if (nav.inFocus()) nav.toggleFocus();
          },
          [&](const msg::Focus& m) {
            if (m.on != nav.inFocus()) nav.toggleFocus();
          },
          [](const msg::SessionSettings& m) { keepPageText(m.json, "session.settings", 4095); },
          [](const msg::LogPending& m) { keepPageText(m.json, "log.pending", 65535); },
          [&](const msg::Reading& m) {
            reading = m.on;
            // Nothing is heard, so the user learns it here: the desktop may lack a voice or
            // a part of the sound system that speech needs.
            if (m.failed) app_.say(t("editor.read_aloud_failed"));
          },
          [&](const msg::Commands& m) {
            if (m.takes) pageTakes = std::set<std::string>(m.takes->begin(), m.takes->end());
          },
          [&](const msg::SaveFile& m) {
            if (m.name && m.text) app_.commands.save(*m.text, *m.name);
          },
          [](const msg::Log&) {},  // the host writes these to the log itself
      },
      message);
}

PageLinks PageSession::links() {
  return PageLinks{
      [this](const PageMessage& message) {
        lastHeard_ = g_get_monotonic_time();
        handle(message);
      },
      [this](const StoreRequest& request) {
        lastHeard_ = g_get_monotonic_time();
        return handleStore(request);
      },
      [this]() -> std::optional<std::string> {
        if (!app_.sync.account()) return std::nullopt;
        return Account::token();
      },
  };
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
  co_await app_.sync.flushPage();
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
