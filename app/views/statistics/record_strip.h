// The week strip: one line above the drafts with this week's words written and cut, the
// writing time, seven mini bars from Monday and a link to the statistics page, which a click
// anywhere on it opens. It loads its own figures, again at sign-in and sign-out and each
// time the window becomes active, and takes no space while there is nothing to show.
#pragma once

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "model/record_loader.h"

namespace tvn {

class AppModel;

class RecordStrip : public Gtk::Button {
 public:
  explicit RecordStrip(AppModel& model);
  ~RecordStrip() override;

  // The summary line as shown, for tests.
  Glib::ustring summary() const { return summary_.get_text(); }
  const RecordStripState& state() const { return state_; }
  // The mini bars' heights, Monday first, as drawn.
  const std::vector<double>& barHeights() const { return heights_; }

 private:
  void refresh();
  void drawBars(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

  AppModel& model_;
  RecordStripState state_;
  Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 18};
  Gtk::Label summary_;
  Gtk::DrawingArea bars_;
  Gtk::Label link_;
  std::vector<double> heights_;
  std::vector<sigc::connection> connections_;
  sigc::connection windowActive_;
};

}  // namespace tvn
