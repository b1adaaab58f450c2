// views/log: the log page, its rows and chips, the note field and the Quick Note panel.
//
// The log page: the head with the title or the search field, the chips of the filters, the
// pick bar, the composer, the empty texts and the notes, newest first; the choose bar floats
// at the bottom while notes are chosen. While the model has a thread open the page shows
// that thread (MatterView) instead. The notes are a list view whose first item is the whole
// head, so they scroll together and rows are made only for what is visible. What the page
// lists and offers is LogPageState's (log/log_page.h); the page rebuilds from the model's
// notes when they change.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/listview.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include "log/log_page.h"
#include "views/log/flow_chips.h"
#include "views/log/log_column.h"
#include "views/log/log_row.h"
#include "views/log/margin.h"
#include "views/log/note_line.h"
#include "views/log/send_button.h"
#include "views/shared/row_budget.h"

namespace tvn {

class AppModel;
class MatterView;
class NoteField;

class LogView : public Gtk::Overlay {
 public:
  explicit LogView(AppModel& model);
  ~LogView() override;

  // ---- What the page's controls do ----
  void openSearch();
  void closeSearch();
  // Escape: true when it ended something.
  bool escape();
  void save();
  void markChosenDone();
  void gatherChosen();
  void gatherShown();
  // Recomputes the page from the model's notes and the state.
  void refresh();

  // ---- For tests ----
  LogPageState& state() { return state_; }
  const std::vector<NoteRow>& shown() const { return shown_; }
  MatterView* matterView() { return matter_.get(); }
  Gtk::ListView& list() { return list_; }
  Gtk::Entry& searchField() { return search_; }
  Gtk::Button& searchButton() { return searchButton_; }
  FlowChips& chips() { return chips_; }
  Gtk::Widget& chipsRow() { return chipsRow_; }
  Gtk::Widget& pickBar() { return pickRow_; }
  Gtk::Button& pickCancel() { return pickCancel_; }
  Gtk::Widget& composer() { return composerRow_; }
  NoteField* composerField() { return field_.get(); }
  Margin& composerMargin() { return composerMargin_; }
  Gtk::Label& replyName() { return replyName_; }
  bool sendShown() const { return send_.get_visible(); }
  Gtk::Label& sendHint() { return sendHint_; }
  Gtk::Label& emptyText() { return empty_; }
  Gtk::Widget& emptyRow() { return emptyRow_; }
  Gtk::Widget& chooseBar() { return chooseBar_; }
  Gtk::Label& chosenCount() { return chosenCount_; }
  // The note rows on screen, in list order.
  std::vector<NoteLine*> lines();
  // The handlers every row gets.
  const NoteLineHandlers& handlers() const { return handlers_; }

 private:
  void build();
  void setupItem(const Glib::RefPtr<Gtk::ListItem>& item);
  void teardownItem(const Glib::RefPtr<Gtk::ListItem>& item);
  void bindItem(const Glib::RefPtr<Gtk::ListItem>& item);
  // Gives the item in the last place the room under it.
  void markEnd(Gtk::ListItem& item);
  void unbindItem(const Glib::RefPtr<Gtk::ListItem>& item);
  NoteLineArgs argsAt(size_t index) const;
  void refreshHeader(const std::vector<NoteRow>& notes);
  void refreshChips(const std::vector<NoteRow>& notes);
  // `rowsChanged` false: only more of the same notes are listed (the list grows), so the
  // rows already made show what they showed.
  void refreshList(bool rowsChanged = true);
  // How many notes the list takes now: a screenful at first, then more each frame (see
  // log_view.cc); starts the growing where notes are left out.
  size_t listedNotes();
  void makeField();
  // Takes the composer's field away, and the keyboard from it first, so that nothing of the
  // window points at it once it is gone.
  void dropField();
  void updateComposer();
  void updateWriting();
  void showMatter(const Matter& matter);
  void dropMatter();
  // Runs work on the next turn of the loop: a control may be rebuilt by what it does.
  void later(std::function<void()> work);

  AppModel& model_;
  LogPageState state_;
  NoteLineHandlers handlers_;

  // Derived from the notes: the threads, the off notes and the tag index when they change,
  // the rest on each refresh.
  bool notesChanged_ = true;
  std::vector<NoteRow> shown_;
  std::map<std::string, Matter> threads_;
  std::set<std::string> off_;
  std::vector<TagCount> index_;
  std::vector<bool> days_;
  std::optional<NoteRow> picked_;
  bool filtering_ = false;

  Gtk::Stack stack_;
  Gtk::ScrolledWindow scroller_;
  // The list's items: the head, then one per shown note. An item stands for a row on
  // screen rather than for a note for good: a note that stays shown keeps its item, and one
  // newly shown takes over the item of a note that left, so the list keeps the row widget
  // that item had (rows show what is at their position, see refreshList).
  class Item;
  Glib::RefPtr<Gio::ListStore<Item>> items_;
  std::vector<std::string> itemIds_;
  std::vector<Glib::RefPtr<Item>> itemObjects_;
  Gtk::ListView list_;
  // The row of each list item, held here rather than left to GTK: a row is a container of
  // its own and goes with its children unparented first. Rows the list lets go of wait in
  // `spare_` for the next item it makes, so that scrolling does not build rows over again.
  struct Row {
    std::unique_ptr<NoteLine> line;
    std::unique_ptr<LogColumn> column;
  };
  static constexpr size_t kSpareRows = 64;
  std::map<Gtk::ListItem*, Row> rows_;
  std::vector<Row> spare_;
  std::map<Gtk::ListItem*, NoteLine*> bound_;
  Gtk::ListItem* headerItem_ = nullptr;
  // The filter the list was last made for: a new one lists a screenful first again.
  std::optional<LogFilter> listedFilter_;

  // The head of the list: one widget that stays while the page lives.
  Gtk::Box header_{Gtk::Orientation::VERTICAL};
  LogColumn headerColumn_{header_};
  LogRow headRow_;
  Gtk::Box headContent_{Gtk::Orientation::VERTICAL};
  Gtk::Label title_;
  Gtk::Entry search_;
  Gtk::Button searchButton_;
  LogRow chipsRow_;
  FlowChips chips_;
  // The chips the row shows, and its count and gather button (hidden while not filtering).
  std::vector<LogChip> chipsShown_;
  bool chipsBuilt_ = false;
  Gtk::Label* countText_ = nullptr;
  Gtk::Button* gather_ = nullptr;
  LogRow pickRow_;
  Gtk::Box pickBox_{Gtk::Orientation::HORIZONTAL, 14};
  Gtk::Button pickCancel_;
  LogRow composerRow_;
  Margin composerMargin_;
  Gtk::Box composerBox_{Gtk::Orientation::VERTICAL, 8};
  std::unique_ptr<NoteField> field_;
  std::optional<std::string> fieldFor_;
  bool fieldShown_ = false;
  Gtk::Box replyLine_{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Label replyName_;
  Gtk::Button replyClear_;
  SendButton send_;
  Gtk::Label sendHint_;  // the key that adds the note, while the send button shows
  LogRow emptyRow_;
  Gtk::Label empty_;

  Gtk::Box chooseBar_{Gtk::Orientation::HORIZONTAL, 10};
  Gtk::Label chosenCount_;
  Gtk::Button chooseDone_;
  Gtk::Button chooseGather_;
  Gtk::Button chooseClear_;

  std::unique_ptr<MatterView> matter_;
  bool settingQuery_ = false;
  std::vector<sigc::connection> connections_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // How many notes the list takes while the page fills its first rows. Last, so that it goes
  // before the list it ticks on.
  RowBudget budget_;
};

}  // namespace tvn
