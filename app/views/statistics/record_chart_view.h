// The statistics chart: written words rise above the zero line and cut words hang below it,
// one slot per day or month, with the axis magnitudes, the day labels and today's label in
// ink. The layout comes from model/record_chart.h; this only paints it and shows the
// read-out of the bar under the pointer.
#pragma once

#include <optional>
#include <vector>

#include <gtkmm/drawingarea.h>
#include <gtkmm/eventcontrollermotion.h>

#include "model/record_chart.h"

namespace tvn {

class RecordChartView : public Gtk::DrawingArea {
 public:
  RecordChartView();

  void show(RecordPeriod period, std::vector<RecordDates::Bar> bars);
  // The bar under the pointer, if any.
  std::optional<size_t> hovered() const { return hovered_; }
  // What the pointer over x would read out ("" outside the bars); the widget's tooltip.
  std::string readoutAt(double x) const;
  const std::vector<RecordDates::Bar>& bars() const { return bars_; }
  // Where the marks go at a width; the drawing paints this at the widget's own width.
  ChartLayout layout(int width) const;

 private:
  void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void pointer(double x);

  RecordPeriod period_ = RecordPeriod::week;
  std::vector<RecordDates::Bar> bars_;
  std::optional<size_t> hovered_;
};

}  // namespace tvn
