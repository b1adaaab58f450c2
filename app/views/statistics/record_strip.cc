/*
 * Fills and paints the week strip. Its state object loads the figures; each change it signals runs
 * refresh(), which hides the strip or sets the summary line and turns the week's figures into bar
 * heights, then queues a draw that reads those heights back. An account change or an active window
 * goes the other way and asks the state to reload.
 */
#include "views/statistics/record_strip.h"

#include "model/app_model.h"
#include "model/l10n.h"
#include "model/record_chart.h"
#include "views/shared/pencil_mark.h"
#include "views/shared/tokens.h"
#include "views/shared/window_active.h"

namespace tvn {
namespace {

constexpr int kBarWidth = 6, kBarGap = 3, kBarsHigh = 22;

}  // namespace

RecordStrip::RecordStrip(AppModel& model) : model_(model), state_(model) {
  add_css_class("flat");
  add_css_class("tvn-record-strip");
  set_margin_start(12);
  set_margin_end(12);
  set_margin_top(8);
  summary_.set_hexpand(true);
  summary_.set_xalign(0);
  summary_.set_ellipsize(Pango::EllipsizeMode::END);
  summary_.add_css_class("tvn-tnum");
  // Seven bars and the six gaps between them: 7 * 6 + 6 * 3 = 60 px.
  bars_.set_content_width(7 * kBarWidth + 6 * kBarGap);
  bars_.set_content_height(kBarsHigh);
  bars_.set_valign(Gtk::Align::CENTER);
  bars_.set_draw_func(sigc::mem_fun(*this, &RecordStrip::drawBars));
  link_.set_text(t("record.title") + " \u203a");
  link_.add_css_class("tvn-tertiary");
  row_.append(summary_);
  row_.append(bars_);
  row_.append(link_);
  set_child(row_);
  set_visible(false);

  signal_clicked().connect([this] { model_.navigation.route = Route::record; });
  connections_.push_back(state_.changed.connect([this] { refresh(); }));
  connections_.push_back(model_.sync.account.changed().connect([this] { state_.reload(); }));
  signal_realize().connect(
      [this] { followWindowActive(*this, windowActive_, [this] { state_.reload(); }); });
  state_.reload();
}

RecordStrip::~RecordStrip() {
  // The handlers capture this, so they must be cut off before the members they use are gone.
  for (auto& c : connections_) c.disconnect();
  windowActive_.disconnect();
}

void RecordStrip::refresh() {
  set_visible(state_.shown());
  // Leaves before the stats are dereferenced; the old text and heights stay behind the hidden
  // strip.
  if (!state_.shown()) return;
  const RecordStats& s = *state_.stats();
  if (s.added + s.cut != 0) {
    summary_.set_text(t("record.strip", {{"written", L10n::number(s.added)},
                                         {"cut", L10n::number(s.cut)},
                                         {"time", RecordDates::time(s.seconds)}}));
  } else {
    summary_.set_text(t("record.strip_empty"));
  }
  heights_ = stripHeights(RecordDates::bars(RecordPeriod::week, s), kBarsHigh);
  bars_.queue_draw();
}

void RecordStrip::drawBars(const Cairo::RefPtr<Cairo::Context>& cr, int, int height) {
  const bool dark = darkAppearance();
  double x = 0;
  for (double h : heights_) {
    const Rgba& c = (h <= 2 ? Tok::ruleStrong : Tok::ink).in(dark);
    cr->set_source_rgba(c.red, c.green, c.blue, c.alpha);
    // The corner radius may not pass half the height, or the arcs would cross: a 2 px bar gets 1,
    // a 22 px bar the full 1.5.
    const double r = std::min(1.5, h / 2);
    const double top = height - h;
    cr->begin_new_sub_path();
    cr->arc(x + kBarWidth - r, top + r, r, -M_PI / 2, 0);
    cr->arc(x + kBarWidth - r, height - r, r, 0, M_PI / 2);
    cr->arc(x + r, height - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, top + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->fill();
    x += kBarWidth + kBarGap;
  }
}

}  // namespace tvn
