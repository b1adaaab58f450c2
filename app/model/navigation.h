// Navigation: which draft the editor holds and what the window shows, the window's title
// texts, focus mode with its pointer rule, the attachment of the main window, the window's
// overlays and the addresses of the service's web pages. Also the value types the window's
// views hand in: what the sidebar chose and one pointer event. Nothing here touches the
// toolkit; the views translate toolkit events into these. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "base/task.h"
#include "model/editor_page.h"
#include "model/launch_snapshot.h"
#include "model/observed.h"
#include "model/state_types.h"
#include "model/window_port.h"

namespace tvn {

class AppModel;

// The sidebar's selection: one draft, a new draft, or one of the pages.
struct SidebarSel {
  enum class Kind { doc, newDraft, drafts, log, templates };
  Kind kind = Kind::newDraft;
  std::string uid;  // only for doc

  static SidebarSel doc(std::string uid) { return {Kind::doc, std::move(uid)}; }
  bool operator==(const SidebarSel&) const = default;
};

// A pointer event anywhere in the main window, before any widget sees it.
struct PointerEvent {
  enum class Kind { moved, leftDown };
  Kind kind = Kind::moved;
  const WindowPort* window = nullptr;  // the window it happened in
  double fromTop = 0;                  // distance from the window's top edge
  double dx = 0;                       // movement since the window's previous pointer event
  double dy = 0;
};

class Navigation {
 public:
  explicit Navigation(AppModel& app) : app_(app) {}
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  // ---- State ----
  Observed<Route> route{Route::doc};
  Observed<std::string> currentUid;
  // The open draft's title and first sentence as the page last reported them.
  Observed<std::string> liveTitle;
  Observed<std::string> liveHint;
  Observed<Stats> stats;
  // The draft whose title and counts those three hold: the one the page shows, which during
  // a switch is still the draft it had until it has put the next one on screen.
  std::string shownUid;
  Observed<bool> inFocus{false};
  Observed<bool> focusChrome{false};
  Observed<SplitVisibility> sidebar{SplitVisibility::all};
  // Whether the editor page shows, rather than last launch's picture of it.
  Observed<bool> editorShown{false};
  Observed<std::optional<LaunchSnapshot::Picture>> launchSnapshot;
  // The window's overlays and sheets.
  Observed<bool> showPalette{false};
  Observed<bool> showShortcuts{false};
  Observed<bool> feedbackSheet{false};
  Observed<std::string> feedbackDraft;
  WindowPort* window = nullptr;  // cleared by the window when it goes
  SplitVisibility sidebarBeforeFocus = SplitVisibility::all;
  bool fullScreenBeforeFocus = false;
  bool typing = false;
  double mouseTravel = 0;
  // Emitted with true when typing starts (the toolbar fades) and false when it ends.
  sigc::signal<void(bool typing)> toolbarFade;
  // The window's observers; replaced at each attachment of another window.
  std::vector<sigc::connection> observers;

  // Set by the application: open an address with the desktop's default handler, show the
  // settings window, show the main window.
  std::function<void(const std::string& url)> openURL = [](const std::string&) {};
  std::function<void()> openSettings = [] {};
  std::function<void()> openMainWindow = [] {};

  // ---- Operations ----
  // Follows the sidebar: a draft opens, a new draft starts (unless the editor already holds
  // an unsaved one), a page becomes the route.
  void select(const SidebarSel& selection);
  // Shows a draft in the editor, loading it into the page only when it is not already there.
  void open(const std::string& uid);
  // Brings the window forward and opens a draft chosen in the desktop search; a trashed or
  // unknown uid opens nothing.
  void openFromSearch(const std::string& uid);
  // Hands the current draft (or a blank one) to the page and remembers it for next launch.
  void loadCurrent();
  // Hands `record`, the current draft's, to the page. The window goes on showing the draft
  // the page shows: the page's counts of the new draft come with it on screen, and should
  // the page have said nothing by the time it has it, the stored row stands in.
  Task<void> loadShown(Json record);
  // The draft the page now shows, with its title, first sentence and counts.
  void showDraft(const std::string& uid, std::string title, std::string hint, Stats counts);
  // The window's title: the draft's title, else its first sentence, else "New draft".
  std::string titleText() const;
  std::string statusText() const;
  // Status, who else has the draft open, and the word count, joined with " · ".
  std::string subtitle() const;
  // The address of a page of the service's web site in the interface language. Only a plain
  // site path is taken ("/x", not "//x", without "@", backslash or control characters):
  // anything else could point the browser elsewhere, so it gives nothing and is logged.
  static std::optional<std::string> siteURL(std::string_view path);
  // Opens siteURL(path) with the desktop's default handler; nothing for a refused path.
  void openSite(std::string_view path);
  // Enters or leaves focus mode: the editor alone, full screen, the sidebar hidden.
  void toggleFocus();
  // The pointer's distance from the window's top edge, in focus mode: the chrome shows at
  // the very edge and stays until the pointer goes well away.
  void focusPointer(double fromTop);
  // Every pointer move and left press in the main window, before any widget sees it:
  // clears leftover drag markers, drives the focus-mode chrome and ends typing.
  void pointerEvent(const PointerEvent& event);
  void toggleSidebar();
  // Takes the main window and observes its leaving full screen and its closing. Attaching
  // the attached window again does nothing.
  void attach(WindowPort& window);

 private:
  AppModel& app_;
};

}  // namespace tvn
