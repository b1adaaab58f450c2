/*
 * Draws a bar chart of written and cut amounts around a zero line, and answers the pointer with a
 * highlighted slot and a tooltip. Drawing, hovering and the tooltip all take their geometry from
 * the same layout function, computed from the current bars and width, so the pointer finds the
 * slot that is drawn. Changes to the bars or the hovered slot are stored and a redraw is queued;
 * draw itself changes no state.
 */
#include "views/statistics/record_chart_view.h"

#include <gtkmm/settings.h>
#include <gtkmm/tooltip.h>
#include <pangomm/layout.h>

#include <cmath>

#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/shared/pencil_mark.h"
#include "views/shared/tokens.h"

namespace tvn {
namespace {

// Serves as both the requested height and the layout's height. The draw function ignores the
// height it is given, so a taller widget leaves the space below empty.
constexpr int kHeight = 220;

void setColour(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c, double opacity = 1) {
  // The opacity scales the colour's own alpha: 0.26 on a colour of alpha 0.5 gives 0.13.
  cr->set_source_rgba(c.red, c.green, c.blue, c.alpha * opacity);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, const ChartRect& r, double radius) {
  // Held to half the shorter side so that the corners never overlap: a bar 2 high asked for 1.5
  // gets 1.
  radius = std::min({radius, r.width / 2, r.height / 2});
  // Without a new sub-path, a line would run from the current point to the first arc. Cairo joins
  // the four arcs with the straight sides.
  cr->begin_new_sub_path();
  cr->arc(r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
  cr->arc(r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
  cr->arc(r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
  cr->arc(r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// What x means for a text: its middle, or its right edge.
enum class Anchor { centre, end };

// Here y is the top of the text, or its vertical middle when `middle` is set. The font description
// names no family, so the widget's own is used.
void text(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& s,
          double x, double y, double size, bool bold, Anchor anchor, bool middle = false) {
  auto layout = widget.create_pango_layout(s);
  Pango::FontDescription font;
  font.set_size(static_cast<int>(size * PANGO_SCALE));
  font.set_weight(bold ? Pango::Weight::SEMIBOLD : Pango::Weight::NORMAL);
  layout->set_font_description(font);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  // A text 30 wide at x 100 starts at 85 when centred and at 70 when anchored at its end.
  cr->move_to(anchor == Anchor::centre ? x - w / 2.0 : x - w, middle ? y - h / 2.0 : y);
  layout->show_in_cairo_context(cr);
}

}  // namespace

RecordChartView::RecordChartView() {
  set_content_height(kHeight);
  set_hexpand(true);
  set_draw_func(sigc::mem_fun(*this, &RecordChartView::draw));
  accessible::label(*this, t("record.chart_label"));
  auto motion = Gtk::EventControllerMotion::create();
  motion->signal_motion().connect([this](double x, double) { pointer(x); });
  // Leaving is passed on as a position left of the widget's edge.
  motion->signal_leave().connect([this] { pointer(-1); });
  add_controller(motion);
  set_has_tooltip(true);
  signal_query_tooltip().connect(
      [this](int x, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tip) {
        const std::string s = readoutAt(x);
        if (s.empty()) return false;
        tip->set_text(s);
        return true;
      },
      false);
  if (auto settings = Gtk::Settings::get_default()) {
    // Colours are picked while drawing, so a theme change needs a redraw only. The slot is made
    // with mem_fun on a trackable widget, so it disconnects itself when the widget is destroyed.
    auto redraw = sigc::mem_fun(*this, &RecordChartView::queue_draw);
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(redraw);
    settings->property_gtk_theme_name().signal_changed().connect(redraw);
  }
}

void RecordChartView::show(RecordPeriod period, std::vector<RecordDates::Bar> bars) {
  period_ = period;
  bars_ = std::move(bars);
  // The index belonged to the old bars and may lie past the end of the new ones.
  hovered_.reset();
  queue_draw();
}

ChartLayout RecordChartView::layout(int width) const {
  ChartMetrics metrics;
  metrics.width = width;
  metrics.height = kHeight;
  return layoutChart(bars_, metrics);
}

std::string RecordChartView::readoutAt(double x) const {
  auto slot = layout(get_width()).slotAt(x);
  if (!slot) return {};
  // Relies on the layout giving one slot per bar, in the same order.
  return barReadout(period_, bars_[*slot]);
}

void RecordChartView::pointer(double x) {
  auto slot = layout(get_width()).slotAt(x);
  // Motion within one slot, or outside them all, costs no redraw.
  if (slot == hovered_) return;
  hovered_ = slot;
  queue_draw();
}

void RecordChartView::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int) {
  const bool dark = darkAppearance();
  const ChartLayout chart = layout(width);

  // The grid at both ends, dashed.
  cr->set_line_width(1);
  setColour(cr, Tok::rule.in(dark));
  cr->set_dash(std::vector<double>{2, 3}, 0);
  for (const auto& mark : chart.axis) {
    // The half pixel centres a line of width 1 on a pixel row: 40.3 becomes 40.5 and fills the row
    // from 40 to 41, where a whole number would blur it over two.
    const double y = std::round(mark.y) + 0.5;
    cr->move_to(chart.plotLeft, y);
    cr->line_to(chart.plotRight, y);
    cr->stroke();
  }
  // The zero line is stroked later with the same context and has to be solid.
  cr->unset_dash();

  for (size_t i = 0; i < chart.slots.size(); ++i) {
    const auto& slot = chart.slots[i];
    // Painted before the bars so that it lies behind them. The inset of 1 on each side makes a
    // slot at 100, 20 wide, light up from 101 to 119. With nothing hovered, no index matches.
    if (hovered_ == i) {
      setColour(cr, Tok::paper3.in(dark));
      roundedRect(
          cr, {slot.left + 1, chart.plotTop, slot.width - 2, chart.plotBottom - chart.plotTop}, 4);
      cr->fill();
    }
    setColour(cr, Tok::ink.in(dark));
    if (slot.written) {
      roundedRect(cr, *slot.written, 1.5);
      cr->fill();
    }
    if (slot.cut) {
      // The same ink as the written bar, thinned to tell the two apart.
      setColour(cr, Tok::ink.in(dark), 0.26);
      roundedRect(cr, *slot.cut, 1.5);
      cr->fill();
    }
    if (slot.label) {
      setColour(cr, (slot.today ? Tok::ink : Tok::ink3).in(dark));
      text(*this, cr, *slot.label, slot.left + slot.width / 2, chart.labelY, 8.5, slot.today,
           Anchor::centre);
    }
  }

  // The zero line over the bars.
  setColour(cr, Tok::ruleStrong.in(dark));
  cr->move_to(chart.plotLeft, std::round(chart.zeroY) + 0.5);
  cr->line_to(chart.plotRight, std::round(chart.zeroY) + 0.5);
  cr->stroke();

  // The axis: magnitudes at both ends, and the names of the halves at the zero line.
  const double axisRight = chart.plotLeft - 8;
  setColour(cr, Tok::ink3.in(dark));
  for (const auto& mark : chart.axis)
    text(*this, cr, mark.text, axisRight, mark.y, 8.5, false, Anchor::end, true);
  setColour(cr, Tok::ink2.in(dark));
  // Centred 9 above and 9 below the zero line, so the two names stand 18 apart: 101 and 119 for a
  // zero line at 110.
  text(*this, cr, t("record.written"), axisRight, chart.zeroY - 9, 8.5, false, Anchor::end, true);
  text(*this, cr, t("record.cut"), axisRight, chart.zeroY + 9, 8.5, false, Anchor::end, true);
}

}  // namespace tvn
