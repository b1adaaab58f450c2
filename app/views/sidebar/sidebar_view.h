// views/sidebar: the sidebar, its rows and their drags, the account footer and menu.
//
// The sidebar column: the search button on top, the list of navigation rows, pinned drafts,
// folders and recent drafts, and the account footer at the foot. The list is a list view
// over the rows the model computes (model/sidebar_rows.h); a change of the model rebuilds
// that list once per main-loop turn and rebinds only the row widgets whose row changed, so a
// saved draft moving to the top touches two rows. The list model holds interchangeable
// slots: a row widget shows the row at its slot's position. Rows opened or closed below the
// top of the view (a folder of hundreds of drafts) rebind the row widgets in place and add
// or take slots at the end, rather than have the list view make new widgets for them. A
// large list fills in over the first frames: a screenful of rows is all that is made for
// the first one, the whole list comes after it. The route is the
// selection: the row of the route shows selected, choosing a row follows it.
#pragma once

#include <memory>
#include <vector>

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/listview.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include "model/sidebar_rows.h"
#include "views/sidebar/side_row_view.h"

namespace tvn {

class AppModel;

class SidebarView : public Gtk::Box {
 public:
  explicit SidebarView(AppModel& model);
  ~SidebarView() override;

  // The foot of the column, holding the account footer.
  Gtk::Box& footer() { return footer_; }
  // The rows as listed now, and their number: until the first frame is shown, only its
  // rows; and the list, for the tests and the benchmark.
  std::vector<SidebarRow> rows() const;
  size_t rowCount() const { return list_.size(); }
  Gtk::ListView& list() { return listView_; }
  // Rebuilds at once instead of at the end of the main-loop turn.
  void rebuildNow();

 private:
  void scheduleRebuild();
  void followMetrics();
  // How many rows fill a screen from top to bottom.
  size_t screenful() const;
  // The row whose widget, or something inside it, has the keyboard focus.
  SideRowView* focusedRow();
  // The row at a point of the list, and the widget there; none between rows.
  SideRowView* rowAt(double x, double y, Gtk::Widget** picked = nullptr);
  void hover(SideRowView* row);
  // A sideways scroll over the list: a touchpad's two fingers, or a wheel tilted sideways.
  // Gives whether it swiped a row.
  bool swipe(double dx, double dy);
  // The swipe is over; and the row left open by the last one goes back.
  void swipeEnded();
  void closeSwiped();
  // A drag is over a point of the list, carrying a type the row there takes or not; or it
  // has left the list.
  void dragOver(double x, double y, bool taken);
  // Shows the row at the view's position in it, unless it shows it already.
  void fill(SideRowView& view, bool always);
  // Sets the number of slots, adding or taking them at the end.
  void resize(size_t count);
  void splice(size_t at, size_t removed, size_t added);
  // Whether the rows from `at` on can be rebound in place: the view shows nothing of them
  // above its top and the focus is not among them.
  bool shiftable(size_t at);
  // Adds the next rows of a list being filled in, once per frame.
  void fillStep();
  size_t boundViews() const;

  AppModel& model_;
  Gtk::Button search_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListView listView_;
  Gtk::Box footer_{Gtk::Orientation::VERTICAL};
  Glib::RefPtr<Gio::ListStore<Glib::Object>> store_;
  size_t slots_ = 0;
  SidebarLists lists_{model_};
  SidebarList list_;
  bool whole_ = false;  // the list is whole, not only its first rows
  SideMetrics::Size size_ = SideMetrics::Size::medium;  // of the rows
  // Drops a row that goes from every place that keeps it.
  void forget(SideRowView* view);
  std::vector<SideRowView*> views_;
  SideRowView* hovered_ = nullptr;     // the row under the pointer
  SideRowView* dragTarget_ = nullptr;  // the row a drag is over, taking what it carries
  // Swipes: the row being swiped, the row whose buttons stay shown after one, and which way
  // the scroll under way goes (0 undecided, 1 sideways, -1 up or down) with how far it went.
  SideRowView* swiping_ = nullptr;
  SideRowView* swiped_ = nullptr;
  int swipeAxis_ = 0;
  double swipeX_ = 0, swipeY_ = 0;
  sigc::connection swipeIdle_;
  bool applying_ = false;
  guint filling_ = 0;  // the tick callback filling the list in
  bool firstTick_ = true;
  std::shared_ptr<RenameDraft> rename_ = std::make_shared<RenameDraft>();
  sigc::connection pending_;
  std::vector<sigc::connection> watching_;
};

}  // namespace tvn
