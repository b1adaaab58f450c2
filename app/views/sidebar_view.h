// The sidebar column: the search button on top, the list of navigation rows, pinned drafts,
// folders and recent drafts, and the account footer at the foot. The list is a list view
// over the rows the model computes (model/sidebar_rows.h); a change of the model rebuilds
// that list once per main-loop turn, and only the rows that differ are replaced, so a saved
// draft moving to the top touches two rows. The route is the selection: the row of the
// route shows selected, choosing a row follows it.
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
#include "views/side_row_view.h"

namespace tvn {

class AppModel;

class SidebarView : public Gtk::Box {
 public:
  explicit SidebarView(AppModel& model);
  ~SidebarView() override;

  // The foot of the column, holding the account footer.
  Gtk::Box& footer() { return footer_; }
  // The rows shown now, and the list, for the tests and the benchmark.
  const std::vector<SidebarRow>& rows() const { return rows_; }
  Gtk::ListView& list() { return list_; }
  // Rebuilds at once instead of at the end of the main-loop turn.
  void rebuildNow();

 private:
  class Item;

  void scheduleRebuild();
  void followMetrics();
  // The row whose widget, or something inside it, has the keyboard focus.
  SideRowView* focusedRow();

  AppModel& model_;
  Gtk::Button search_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListView list_;
  Gtk::Box footer_{Gtk::Orientation::VERTICAL};
  Glib::RefPtr<Gio::ListStore<Glib::Object>> store_;
  std::vector<SidebarRow> rows_;
  std::shared_ptr<RenameDraft> rename_ = std::make_shared<RenameDraft>();
  sigc::connection pending_;
  std::vector<sigc::connection> watching_;
};

}  // namespace tvn
