// views/statistics: the statistics page, its chart and the week strip.
//
// The statistics page for the record route: period tabs, previous and next, the period's
// range, the totals band, the chart, the pencil row, the top drafts and the foot with the
// statistics zone. What it shows and its loads live in RecordPageState (model/record_loader.h);
// the page rebuilds its content when that changes, and reloads when the window becomes
// active or the account changes.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "model/record_loader.h"
#include "views/statistics/record_chart_view.h"
#include "views/shared/width_cap.h"

namespace tvn {

class AppModel;

class RecordView : public Gtk::ScrolledWindow {
 public:
  explicit RecordView(AppModel& model);
  ~RecordView() override;

  RecordPageState& state() { return state_; }
  // The chart while one is shown, for tests.
  RecordChartView* chart() { return chart_; }
  Gtk::Button& tab(RecordPeriod period) { return *tabs_.at(period); }
  Gtk::Button& previous() { return prev_; }
  Gtk::Button& next() { return next_; }
  Glib::ustring rangeText() const { return range_.get_text(); }
  Gtk::Box& content() { return content_; }

 private:
  void refresh();
  void fillStatistics(const RecordStats* current);
  Gtk::Widget* numbers(const RecordStats* s);
  Gtk::Widget* topList(const RecordStats& s);
  Gtk::Widget* foot(const RecordStats& s);

  AppModel& model_;
  RecordPageState state_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL, 18};
  WidthCap cap_{column_, 944};
  Gtk::Button back_;
  Gtk::Box titleRow_{Gtk::Orientation::HORIZONTAL, 8};
  std::map<RecordPeriod, Gtk::Button*> tabs_;
  Gtk::Box stepRow_{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Button prev_, next_;
  Gtk::Label range_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL, 18};
  RecordChartView* chart_ = nullptr;
  std::vector<sigc::connection> connections_;
  sigc::connection windowActive_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tvn
