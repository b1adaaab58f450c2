// Navigation: which draft the editor holds and what the window shows, the window's title
// texts, focus mode with its pointer rule, the attachment of the main window, and the
// addresses of the service's web pages. The window's views feed events in through
// WindowPort and pointerEvent(); nothing here touches the toolkit.
#include <glib.h>

#include <algorithm>
#include <cmath>

#include "account/account.h"
#include "base/diag.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "model/record_json.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

// The chrome comes only when the pointer touches the top edge, and stays until it moves
// this far away, so that reaching for the toolbar does not make it flicker.
constexpr double kChromeShowsWithin = 6;
constexpr double kChromeStaysWithin = 76;
// Pointer travel beyond this ends typing; a hand resting on the mouse moves it a little.
constexpr double kTypingTravel = 6;

bool isControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// A path on the service's own site. "//host" would name another host, "@" can smuggle one
// in as user information, and browsers read a backslash as a slash.
bool isSitePath(std::string_view path) {
  if (!path.starts_with('/') || path.starts_with("//")) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    auto c = static_cast<unsigned char>(path[i]);
    if (c == '@' || c == '\\' || isControl(c)) return false;
    // The C1 controls, U+0080 to U+009F, in UTF-8.
    if (c == 0xc2 && i + 1 < path.size() && static_cast<unsigned char>(path[i + 1]) <= 0x9f &&
        static_cast<unsigned char>(path[i + 1]) >= 0x80)
      return false;
  }
  return true;
}

void focusEditor(AppModel& model) {
  if (model.session.editor) model.session.editor->focus();
}

// Ends focus mode without touching full screen.
void leaveFocus(AppModel& model) {
  model.navigation.inFocus = false;
  model.navigation.focusChrome = false;
  model.navigation.sidebar = model.navigation.sidebarBeforeFocus;
  if (model.session.editor) model.session.editor->setFocus(false, 0);
}

void endTyping(AppModel& model) {
  model.navigation.typing = false;
  model.navigation.mouseTravel = 0;
  model.navigation.toolbarFade.emit(false);
}

void pointerMoved(AppModel& model, const PointerEvent& event) {
  if (!model.navigation.window || event.window != model.navigation.window ||
      event.kind != PointerEvent::Kind::moved)
    return;
  model.navigation.focusPointer(event.fromTop);
}

// A closed window may be the last sight of the draft for a while: its edits go to disk now,
// and its picture is what the next launch shows first.
Task<void> flushOnClose(AppModel& model) {
  if (model.session.editor) co_await model.session.editor->flush();
  co_await model.session.takeSnapshot();
}

}  // namespace

void Navigation::select(const SidebarSel& selection) {
  switch (selection.kind) {
    case SidebarSel::Kind::doc:
      open(selection.uid);
      return;
    case SidebarSel::Kind::drafts:
      route = Route::drafts;
      return;
    case SidebarSel::Kind::log:
      route = Route::log;
      return;
    case SidebarSel::Kind::templates:
      route = Route::templates;
      return;
    case SidebarSel::Kind::newDraft:
      break;
  }
  bool holdsUnsaved = !app_.library.docRow(currentUid());
  if (route() == Route::doc && holdsUnsaved) return focusEditor(app_);
  currentUid = Store::newUid();
  route = Route::doc;
  loadCurrent();
  focusEditor(app_);
}

void Navigation::open(const std::string& uid) {
  if (route() == Route::doc && currentUid() == uid) return focusEditor(app_);
  route = Route::doc;
  if (currentUid() != uid) {
    currentUid = uid;
    loadCurrent();
  }
  focusEditor(app_);
}

void Navigation::openFromSearch(const std::string& uid) {
  if (window) {
    window->present();
  } else {
    openMainWindow();
  }
  if (auto row = app_.store->rowFor(uid); row && !row->deletedAt) open(uid);
}

void Navigation::loadCurrent() {
  app_.session.here = std::vector<std::string>{};
  // Once the service has refused the token, only signing in again ends that state: another
  // draft changes nothing about it.
  if (app_.sync.account() && app_.sync.syncStatus() != SyncStatus::signedOut)
    app_.sync.syncStatus = SyncStatus::synced;
  auto record = app_.store->record(currentUid());
  loadShown(record ? recordJson(*record) : app_.session.blank(currentUid())).detach();
  Defaults::setString("lastUid", currentUid());
}

Task<void> Navigation::loadShown(Json record) {
  const std::string uid = currentUid();
  if (app_.session.editor) co_await app_.session.editor->load(std::move(record));
  if (currentUid() != uid || shownUid == uid) co_return;
  const DocRow* row = app_.library.docRow(uid);
  if (row)
    showDraft(uid, row->title, row->firstSentence(), Stats{row->words, 0, 0, 0});
  else
    showDraft(uid, {}, {}, Stats{});
}

void Navigation::showDraft(const std::string& uid, std::string title, std::string hint,
                           Stats counts) {
  shownUid = uid;
  liveTitle = std::move(title);
  liveHint = std::move(hint);
  stats = counts;
}

std::string Navigation::titleText() const {
  if (!liveTitle().empty()) return liveTitle();
  if (!liveHint().empty()) return liveHint();
  return t("editor.new");
}

std::string Navigation::statusText() const {
  switch (app_.sync.syncStatus()) {
    case SyncStatus::local:
      return t("mac.status.local");
    case SyncStatus::synced:
      return t("mac.status.synced");
    case SyncStatus::syncing:
    case SyncStatus::pending:
      return t("editor.status.saving");
    case SyncStatus::offline:
      return t("mac.status.offline");
    case SyncStatus::paused:
      return t("mac.status.paused");
    case SyncStatus::signedOut:
      return t("mac.status.signin_again");
  }
  return {};
}

std::string Navigation::subtitle() const {
  const auto& counts = stats();
  std::string words = counts.sel < 1
                          ? t("editor.words", {}, counts.words)
                          : t("editor.words_selected", {{"sel", L10n::number(counts.sel)},
                                                        {"total", L10n::number(counts.words)}});
  std::string text = statusText();
  if (!app_.session.here().empty() && app_.sync.account()) {
    bool web = std::find(app_.session.here().begin(), app_.session.here().end(), "web") !=
               app_.session.here().end();
    text += " · " + t(web ? "mac.status.here_web" : "mac.status.here_mac");
  }
  return text + " · " + words;
}

std::optional<std::string> Navigation::siteURL(std::string_view path) {
  if (!isSitePath(path)) {
    diag("site: refused the path " +
         Json(std::string(path)).dump(-1, ' ', false, Json::error_handler_t::replace));
    return std::nullopt;
  }
  const std::string server = Account::server();
  auto first = server.find_first_not_of('/');
  auto last = server.find_last_not_of('/');
  std::string text = first == std::string::npos ? "" : server.substr(first, last - first + 1);
  if (L10n::locale() != "en") text += "/" + L10n::locale();
  text += path;
  if (!g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr)) return server;
  return text;
}

void Navigation::openSite(std::string_view path) {
  if (auto url = siteURL(path)) openURL(*url);
}

void Navigation::toggleFocus() {
  if (!window) return;
  if (inFocus()) {
    leaveFocus(app_);
    // Only the full screen that focus mode entered is left again.
    if (!fullScreenBeforeFocus && window->isFullScreen()) window->setFullScreen(false);
    return;
  }
  route = Route::doc;
  if (typing) endTyping(app_);
  sidebarBeforeFocus = sidebar();
  fullScreenBeforeFocus = window->isFullScreen();
  inFocus = true;
  sidebar = SplitVisibility::detailOnly;
  if (app_.session.editor) app_.session.editor->setFocus(true, window->screenWidth());
  if (!fullScreenBeforeFocus) window->setFullScreen(true);
  focusEditor(app_);
}

void Navigation::focusPointer(double fromTop) {
  if (!inFocus()) return;
  bool show = fromTop < (focusChrome() ? kChromeStaysWithin : kChromeShowsWithin);
  if (show != focusChrome()) focusChrome = show;
}

// Runs for every pointer movement in the window: it writes state only when something flips.
void Navigation::pointerEvent(const PointerEvent& event) {
  // A drag that ended outside any drop target leaves its markers behind.
  if (app_.library.dropLanding()) app_.library.dropLanding = std::nullopt;
  if (app_.library.dragging()) app_.library.dragging = false;
  if (app_.library.dropInto()) app_.library.dropInto = std::nullopt;
  if (inFocus()) pointerMoved(app_, event);
  if (typing) {
    mouseTravel += std::abs(event.dx) + std::abs(event.dy);
    if (event.kind == PointerEvent::Kind::leftDown || mouseTravel > kTypingTravel) endTyping(app_);
  }
}

void Navigation::toggleSidebar() {
  if (inFocus()) return;
  sidebar =
      sidebar() == SplitVisibility::detailOnly ? SplitVisibility::all : SplitVisibility::detailOnly;
}

void Navigation::attach(WindowPort& attached) {
  if (window == &attached) return;
  window = &attached;
  // Keys typed while the launch picture stands in for the page must reach the web view,
  // which holds them until the page is ready.
  if (route() == Route::doc && !editorShown()) attached.focusEditorView();
  for (auto& observer : observers) observer.disconnect();
  observers = {
      // Leaving full screen by any means ends focus mode.
      attached.leftFullScreen().connect([this] {
        if (inFocus()) leaveFocus(app_);
      }),
      attached.closing().connect([this] { flushOnClose(app_).detach(); }),
  };
}

}  // namespace tvn
