// Where the marks of the statistics chart go, worked out without a display: the axis
// maximum, one slot per bar with its written bar above the zero line and its cut bar below,
// the axis labels and which bar a pointer is over. The chart widget only paints this. Also
// the heights of the week strip's mini bars.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/record_dates.h"

namespace tvn {

struct ChartRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ChartRect&) const = default;
};

struct ChartLayout {
  struct Slot {
    size_t bar = 0;  // index into the bars
    double left = 0, width = 0;
    std::optional<ChartRect> written;  // nothing for an empty or future day
    std::optional<ChartRect> cut;
    std::optional<std::string> label;  // text under the slot, when this slot is labelled
    bool today = false;
  };
  struct AxisLabel {
    double y = 0;
    std::string text;
  };

  int64_t top = 100;  // the axis runs from -top to +top
  double plotLeft = 0, plotRight = 0, plotTop = 0, plotBottom = 0;
  double zeroY = 0;
  double labelY = 0;  // the baseline band of the x labels
  std::vector<Slot> slots;
  std::vector<AxisLabel> axis;  // the magnitudes at +top and -top

  // The slot under a horizontal position, or nothing outside the plot.
  std::optional<size_t> slotAt(double x) const;
};

struct ChartMetrics {
  double width = 0, height = 220;
  double axisWidth = 64;  // the leading band for the axis labels
  double labelBand = 20;  // the band under the plot for the x labels
  double topPad = 8;
  double barRatio = 0.56;  // of the slot's width
};

// The axis maximum for these bars: nice() of the largest written or cut value, at least 1.
int64_t chartTop(const std::vector<RecordDates::Bar>& bars);
ChartLayout layoutChart(const std::vector<RecordDates::Bar>& bars, const ChartMetrics& metrics);

// The week strip's mini bar heights for a strip `height` high: days after today and days
// without words 2, others in proportion to the week's peak, at least 3.
std::vector<double> stripHeights(const std::vector<RecordDates::Bar>& bars, double height = 22);

// What hovering a bar reads out: its day or month and its figures.
std::string barReadout(RecordPeriod period, const RecordDates::Bar& bar);

}  // namespace tvn
