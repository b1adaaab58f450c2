// What the web view tests share: running the main loop until something happens, awaiting
// page calls, and a window that shows the editor's web view.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "base/task.h"
#include "editor/editor_host.h"
#include "views/window/web_view_host.h"

namespace tvn {
class SidebarView;
class SideRowView;
}  // namespace tvn

namespace tvn::test {

// Runs the main loop until `done` or the time is up; returns `done()`.
bool runUntil(const std::function<bool()>& done, int milliseconds = 15000);

// For a list in its scrolled window: whether its rows come to be drawn down to its bottom
// edge (the list takes the scroller's whole height and a row stands 20 pixels above its edge).
bool rowsReachTheBottom(Gtk::Widget& list);

// Scrolls a list to its end, as often as it learns more of its rows' heights, until the
// widget that `last` gives is shown at the end; gives where that widget's bottom edge stands
// in the list, or nothing when it never comes.
std::optional<double> bottomAtTheEnd(Gtk::Widget& list, const std::function<Gtk::Widget*()>& last);

// The entries of a shown popover menu that end in a submenu arrow or a key, each with its
// title and how many pixels short of the entry's right edge that arrow or key ends, against
// the inset of the entry's content from its left edge (0 when flush, within a few pixels
// either way). Only the page of the menu on screen is read.
std::vector<std::pair<std::string, int>> menuEnds(Gtk::Widget& popover);

// Whether a shown popover menu shows all its entries at once: no list in it scrolls and every
// entry of the page on screen lies inside the menu's box.
bool menuShowsWhole(Gtk::Widget& popover);

// Whether a shown popover lies clear of `row` (above or below it, not over any of it), both
// placed on the surface of the window that holds the row.
bool menuClearOf(Gtk::Widget& popover, Gtk::Widget& row);

// Runs the main loop until the task finishes and gives its result.
template <typename T>
T wait(Task<T> task) {
  runUntil([&] { return task.done(); });
  return task.await_resume();
}

// The row view on screen of the sidebar row with this id, once it is laid out; null when it
// never is.
SideRowView* sidebarRow(SidebarView& sidebar, const std::string& id);

// What the page's root shows of the display preferences now: [size, width, whether the
// focus paragraph is on]; nothing when the page does not answer.
std::optional<Json> pageDisplay(EditorHost& host);

// The fixture editor page of these tests.
std::string fixtureRoot();

// A host on a page folder, shown in a window, with the messages it handed on.
struct ShownEditor {
  explicit ShownEditor(EditorHost::Setup setup);
  ~ShownEditor();

  // Waits for the page's "ready" (the n-th one since the host was built).
  bool waitReady(int count = 1);

  // Awaits one page call.
  std::optional<Json> eval(const std::string& expression, Json args = Json::object());

  // What the host's links reach: the storage channel and the token, each settable by a test
  // at any time.
  std::function<std::optional<Json>(const StoreRequest&)> onStore;
  std::function<std::optional<std::string>()> token;

  std::unique_ptr<EditorHost> host;
  Gtk::Window window;
  std::unique_ptr<WebViewHost> holder;
  std::vector<PageMessage> messages;
  int readies = 0;
};

EditorHost::Setup fixtureSetup();

// The application named `id`, made and registered once for the program as at start-up, where
// the menus' actions and shortcuts are installed. A registered application stays on the
// session bus until the process ends, so a test file asks for its own by name.
Glib::RefPtr<Gtk::Application> registeredApplication(const std::string& id);

}  // namespace tvn::test
