// views/drafts: the drafts page with its rows and bulk bar.
//
// The drafts page of the main window: a header with the number of drafts and the search
// field, the slot of the week strip, the filter tabs with the folder and order menus, an
// optional note, then the list of drafts or an empty state, and while drafts are chosen the
// bulk bar over the bottom. What it lists comes from DraftsList; the query, the order and
// the range anchor are the page's own and start afresh with each new page.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/text.h>
#include <sigc++/connection.h>

#include "model/drafts_list.h"
#include "model/fresh_answers.h"
#include "views/drafts/drafts_bulk_bar.h"
#include "views/drafts/drafts_row.h"
#include "views/shared/page_column.h"
#include "views/shared/place_list.h"
#include "views/shared/row_budget.h"

namespace tvn {

class AppModel;

class DraftsView : public Gtk::Overlay {
 public:
  // The readable column: 944 points of content and 44 on either side.
  static constexpr int kColumn = 944 + 2 * 44;

  explicit DraftsView(AppModel& model);
  ~DraftsView() override;

  // What the page lists now, and the chosen drafts among them: pointers into the library's
  // drafts, valid until they change (the page lists again then).
  const DraftsList::Refs& rows() const { return rows_; }
  DraftsList::Refs chosenRows() const;
  const DraftsPage& state() const { return page_; }
  // The trimmed query whose matches the list shows: the field's text once the search has
  // answered it, until then the last one answered (empty before any).
  const std::string& listedQuery() const { return listed_.query; }
  // Whether the field's text is still being searched.
  bool searching() const { return answers_.waiting(); }
  const std::optional<std::string>& anchor() const { return anchor_; }

  // A click on a row's card with the modifiers held, and a press of a row's circle.
  void click(const std::string& uid, Gdk::ModifierType held);
  void choose(const std::string& uid, bool range);
  void setSort(LibrarySort sort);

  // The box holding the week strip, between the header and the filter bar.
  Gtk::Box& recordStripSlot() { return recordSlot_; }

  // For the tests: the parts a user sees and uses.
  Gtk::Text& searchField() { return search_; }
  Gtk::Button& clearButton() { return clear_; }
  Gtk::Label& countLabel() { return count_; }
  Gtk::Button& tab(DraftsFilter filter);
  Gtk::Label& tabCount(DraftsFilter filter);
  Gtk::Button& emptyTrashButton() { return emptyTrash_; }
  Gtk::MenuButton& folderPull() { return folderPull_; }
  // The folder menu's entries; the pull-down makes its popover of them when first opened.
  const Glib::RefPtr<Gio::Menu>& folderMenu() const { return folderModel_; }
  Gtk::MenuButton& sortPull() { return sortPull_; }
  Gtk::Label& noteLabel() { return note_; }
  Gtk::Label& emptyTitle() { return emptyTitle_; }
  Gtk::Label& emptyBody() { return emptyBody_; }
  Gtk::ListView& list() { return list_; }
  bool showsList() const;
  Gtk::Revealer& bulkRevealer() { return bulkRevealer_; }
  DraftsBulkBar& bulkBar() { return bulkBar_; }
  // The row now showing a draft, or null when it is scrolled out of sight.
  DraftsRow* rowOf(const std::string& uid);

 private:
  struct Tab {
    DraftsFilter filter;
    Gtk::Button button;
    Gtk::Box box{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label label;
    Gtk::Label count;
  };

  void buildHeader();
  void buildBar();
  void buildList();
  void buildEmpty();
  void connectModel();
  // The keyboard is in a text field outside the page, or the palette or the shortcut sheet
  // covers it: they keep the page's keys.
  bool typingElsewhere();
  bool onKey(guint key, Gdk::ModifierType state);

  // Lists the drafts again and shows everything that depends on them.
  void reload();
  // Lists the drafts again and shows the list, the note or empty state and the bar's right;
  // with `queryOnly`, after a change of the query alone.
  void relist(bool queryOnly = false);
  // The header's count and the filter tabs with their counts.
  void showTabs();
  // The folder menu (made again only when the folders changed) and the chosen folder.
  void showFolders();
  // Gives the list model as many places as it should have now; the rows in them show rows_.
  // A `step` of the budget's growth also fills and lays out the rows it adds.
  void fitSlots(bool step = false);
  // Shows the rows in sight now and leaves the others to catch up over the next frames.
  void refreshRows();
  void showStale(size_t most);
  // The stale rows, nearest to sight first, each with how far out of it it is.
  std::vector<std::pair<guint, DraftsRow*>> staleOrder() const;
  void catchUp();  // shows the stale rows over the next frames
  // Measures a row as the list will, so that its layout is paid for when it is made or
  // filled rather than all together in the frame's layout.
  void settle(DraftsRow& row);
  // Shows the row at once when its place is in `sight`, else marks it stale.
  void showOrDefer(DraftsRow& row, guint position, std::pair<guint, guint> sight);
  // Gives the row in the last place the room under it.
  void markEnd(DraftsRow& row, guint position);
  // The positions in sight, with a few rows' margin either side.
  std::pair<guint, guint> inSight() const;
  // Where a draft is in rows_, or none.
  std::optional<size_t> positionOf(const std::string& uid) const;
  // Shows the choice: the rows on screen, the bulk bar.
  void showChoice();
  void clearChoice();
  void showRow(DraftsRow& row);
  void confirmDelete();
  void confirmEmpty();

  // The matches of one search: its trimmed query, whether among the trashed drafts, and the
  // uids the store found.
  struct Found {
    std::string query;
    bool trash = false;
    std::vector<std::string> uids;
  };
  using Question = std::pair<std::string, bool>;  // the trimmed query, among the trashed
  void showFound(const Question& question, std::vector<std::string> uids);

  AppModel& model_;
  DraftsPage page_;
  // What the list is made from: the page with the query answered last in place of the text.
  DraftsPage listed_;
  std::optional<Found> found_;
  // The drafts changed since found_ was answered: a search asks again.
  bool foundStale_ = false;
  std::optional<std::string> anchor_;
  std::optional<std::string> hover_;
  DraftsList::Lister lister_;
  DraftsList::Refs rows_;
  std::vector<sigc::connection> connections_;
  // Held by callbacks that may come after the page went, such as a confirmation's.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The rows on screen, each with the position it shows; declared before the list that
  // fills them, as are the rows the list made, kept for it to take again.
  std::map<DraftsRow*, guint> bound_;
  std::vector<std::unique_ptr<PageColumn>> made_;
  std::vector<PageColumn*> spare_;
  // Rows out of sight that still show what their place held before; they catch up a few a
  // frame, or at once when scrolled into sight.
  std::set<DraftsRow*> stale_;
  guint staleTick_ = 0;
  // The rows bound by a step of the budget, filled and settled once it made them.
  bool settling_ = false;
  std::vector<DraftsRow*> fresh_;
  DraftsRow::Page rowPage_;
  Glib::RefPtr<Gio::SimpleActionGroup> actions_;

  Gtk::Box page_box_{Gtk::Orientation::VERTICAL};
  PageColumn top_{kColumn - 2 * 44, Gtk::Orientation::VERTICAL, 18};  // inside its margins
  // Header.
  Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 14};
  Gtk::Label title_;
  Gtk::Label count_;
  Gtk::Box searchBox_{Gtk::Orientation::HORIZONTAL, 7};
  Gtk::Text search_;
  Gtk::Label hint_;
  Gtk::Button clear_;
  Gtk::Box recordSlot_{Gtk::Orientation::VERTICAL};
  // Filter bar.
  Gtk::Box bar_{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Box tabs_{Gtk::Orientation::HORIZONTAL, 4};
  std::vector<std::unique_ptr<Tab>> tabList_;
  Gtk::Button emptyTrash_;
  Gtk::MenuButton folderPull_;
  // The folders the folder menu lists, uid and name, as it was last made.
  std::vector<std::pair<std::string, std::string>> folderMenu_;
  Glib::RefPtr<Gio::Menu> folderModel_;
  Gtk::Label folderLabel_;
  Gtk::MenuButton sortPull_;
  Gtk::Label sortLabel_;
  Gtk::Label note_;
  // List or empty state.
  Gtk::Stack body_;
  // One place for each listed draft: the places stay as they are while the list changes,
  // so the rows in them are filled again rather than made again.
  PlaceList slots_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListView list_;
  PageColumn empty_{kColumn, Gtk::Orientation::VERTICAL, 8};
  Gtk::Label emptyTitle_;
  Gtk::Label emptyBody_;
  // Bulk bar.
  Gtk::Revealer bulkRevealer_;
  DraftsBulkBar bulkBar_;
  // The searches of the field's text, off the main loop; an answer to text that has changed
  // since is dropped.
  FreshAnswers<Question, std::vector<std::string>> answers_;
  // How many places the list model offers while the page fills its first rows: none until
  // the list is shown, then what its window shows, then more each frame. Last, so that it
  // goes before the list it ticks on.
  RowBudget budget_;
};

}  // namespace tvn
