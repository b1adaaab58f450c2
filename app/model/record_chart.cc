/*
 * Works out the chart's geometry from finished bars and plain measurements, with y growing
 * downwards. Written and cut bars share one scale and meet at a zero line in the middle of the
 * plot, so their lengths can be compared. layoutChart() fills the whole layout at once, and
 * slotAt() then reads its slots. The strip heights and the readout use the same bars but not the
 * layout.
 */
#include "model/record_chart.h"

#include <algorithm>

#include "model/l10n.h"

namespace tvn {

// Figures missing on future bars count as 0. With 320 written and 610 cut the top is 1000; without
// any words it is 100, so dividing by it is never a division by zero.
int64_t chartTop(const std::vector<RecordDates::Bar>& bars) {
  int64_t largest = 1;
  for (const auto& bar : bars)
    largest = std::max({largest, bar.added.value_or(0), bar.cut.value_or(0)});
  return RecordDates::nice(largest);
}

// A slot includes its left edge but not its right one, so neighbours do not both claim a border.
std::optional<size_t> ChartLayout::slotAt(double x) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (x >= slots[i].left && x < slots[i].left + slots[i].width) return i;
  return std::nullopt;
}

ChartLayout layoutChart(const std::vector<RecordDates::Bar>& bars, const ChartMetrics& m) {
  ChartLayout out;
  out.top = chartTop(bars);
  out.plotLeft = m.axisWidth;
  // A widget narrower than the axis band gets a plot of zero width, not a negative one.
  out.plotRight = std::max(m.axisWidth, m.width);
  out.plotTop = m.topPad;
  out.plotBottom = std::max(m.topPad, m.height - m.labelBand);
  // With the default metrics the plot runs from 8 to 200, so the zero line is at 104 and each half
  // is 96 high.
  out.zeroY = (out.plotTop + out.plotBottom) / 2;
  out.labelY = out.plotBottom + 4;
  const double half = out.zeroY - out.plotTop;
  const double top = static_cast<double>(out.top);
  out.axis = {{out.plotTop, L10n::number(out.top)}, {out.plotBottom, L10n::number(out.top)}};
  // The axis is already set, so an empty chart still has its labels; the division below needs at
  // least one bar.
  if (bars.empty()) return out;

  const double slot = (out.plotRight - out.plotLeft) / static_cast<double>(bars.size());
  const bool every = bars.size() <= 12;
  for (size_t i = 0; i < bars.size(); ++i) {
    const auto& bar = bars[i];
    ChartLayout::Slot s;
    s.bar = i;
    s.left = out.plotLeft + slot * static_cast<double>(i);
    s.width = slot;
    s.today = bar.today;
    const double barWidth = slot * m.barRatio;
    const double x = s.left + (slot - barWidth) / 2;
    // Values past the axis (none by construction) are held to it.
    auto height = [&](int64_t value) {
      return std::clamp(static_cast<double>(value) / top, 0.0, 1.0) * half;
    };
    // A value of 500 under a top of 1000 is 48 high in a half of 96, so the rectangle starts at
    // 104 - 48 = 56. Zero and missing values get no rectangle.
    if (bar.added.value_or(0) > 0) {
      const double h = height(*bar.added);
      s.written = ChartRect{x, out.zeroY - h, barWidth, h};
    }
    if (bar.cut.value_or(0) > 0) s.cut = ChartRect{x, out.zeroY, barWidth, height(*bar.cut)};
    // Ids of day bars start at 0, so a month starting on the 1st is labelled at 1, 5, 10, 15 and
    // so on, and today.
    if (every || bar.id == 0 || (bar.id + 1) % 5 == 0 || bar.today) s.label = bar.label;
    out.slots.push_back(std::move(s));
  }
  return out;
}

std::vector<double> stripHeights(const std::vector<RecordDates::Bar>& bars, double height) {
  int64_t peak = 0;
  for (const auto& bar : bars) peak = std::max(peak, bar.added.value_or(0));
  if (peak < 2) peak = 1;
  std::vector<double> out;
  // For height 22 and a peak of 1000, 500 words give 11, 50 words give 1.1 raised to 3, and none
  // give 2.
  for (const auto& bar : bars) {
    if (!bar.added || *bar.added < 1) {
      out.push_back(2);
      continue;
    }
    out.push_back(
        std::max(3.0, static_cast<double>(*bar.added) / static_cast<double>(peak) * height));
  }
  return out;
}

std::string barReadout(RecordPeriod period, const RecordDates::Bar& bar) {
  // Year bars have keys such as "2024-05"; without the added day date() could not read them and
  // would return the current time.
  const std::string when = period == RecordPeriod::year
                               ? RecordDates::format(RecordDates::date(bar.key + "-01"), "yMMMM")
                               : RecordDates::format(RecordDates::date(bar.key), "MMMEd");
  if (!bar.added) return when;
  return t("record.readout", {{"when", when},
                              {"written", L10n::number(*bar.added)},
                              {"cut", L10n::number(bar.cut.value_or(0))}});
}

}  // namespace tvn
