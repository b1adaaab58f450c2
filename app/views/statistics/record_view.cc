/*
 * Builds the statistics page as a fixed frame, with the way back, title, period tabs and steps,
 * around a content box that is emptied and filled anew. Clicks on tabs and steps go to the page
 * state, whose change signal runs refresh(); that picks a message or the statistics by the state's
 * content and hands the loaded figures down to the builders. Those return managed widgets, which
 * the box they are appended to then owns. A change in the library redraws without loading, while
 * an account change or an active window loads again.
 */
#include "views/statistics/record_view.h"

#include <gtkmm/image.h>
#include <pangomm/attrlist.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cctype>

#include "model/app_model.h"
#include "model/l10n.h"
#include "model/record_dates.h"
#include "views/shared/accessible.h"
#include "views/shared/pencil_mark.h"
#include "views/shared/tokens.h"
#include "views/shared/window_active.h"

namespace tvn {
namespace {

// The label key of a period's tab.
const char* tabKey(RecordPeriod period) {
  switch (period) {
    case RecordPeriod::week:
      return "record.week";
    case RecordPeriod::month:
      return "record.month";
    case RecordPeriod::year:
      return "record.year";
  }
  return "record.week";
}

// The label is managed: it belongs to the container it is put in, so a caller must append it or
// set it as a child.
Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  for (const char* c : classes) l->add_css_class(c);
  return l;
}

// A text standing in for the statistics: signed out, failed, not ready.
Gtk::Widget* message(const std::string& text) {
  auto* l = label(text, {"tvn-tertiary"});
  l->set_wrap(true);
  l->set_justify(Gtk::Justification::CENTER);
  l->set_margin_top(60);
  l->set_margin_bottom(60);
  l->set_hexpand(true);
  return l;
}

// The size of a value's words: the unit's (13px in the stylesheet), at the dimmer ink.
constexpr int kUnitPixels = 13;
constexpr double kUnitAlpha = 0.62;

// A value that carries its words in its text ("2 h 20 min", "4 of 7") shows them at the unit's
// size, as the cells with a unit do: a year's writing time ("135 h 8 min") then fits its cell
// whole, where at the figures' size it would end in "…" at the window's usual width. Figures
// and the separators between them keep the figures' size.
void wordsAsUnits(Gtk::Label& value) {
  // Walks the text by bytes, as Pango counts attribute ranges in bytes too. Each run without
  // figures gets one set of attributes: in "2 h 20 min" the runs are bytes 1 to 4 (" h ") and 6 to
  // 10 (" min"), end not included, and "2" and "20" are left alone.
  const std::string text = value.get_text();
  auto figure = [](unsigned char c) { return std::isdigit(c) || c == ',' || c == '.'; };
  Pango::AttrList attributes;
  for (size_t at = 0; at < text.size();) {
    if (figure(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !figure(static_cast<unsigned char>(text[end]))) ++end;
    // Absolute sizes are in Pango units, so 13 px is 13 * PANGO_SCALE; alpha runs to 65535, so
    // 0.62 becomes 40631. An attribute carries its own range, hence three inserts for a run.
    for (Pango::Attribute attribute : std::initializer_list<Pango::Attribute>{
             Pango::Attribute::create_attr_size_absolute(kUnitPixels * PANGO_SCALE),
             Pango::Attribute::create_attr_weight(Pango::Weight::NORMAL),
             Pango::Attribute::create_attr_foreground_alpha(
                 static_cast<guint16>(kUnitAlpha * 65535))}) {
      attribute.set_start_index(static_cast<unsigned>(at));
      attribute.set_end_index(static_cast<unsigned>(end));
      attributes.insert(attribute);
    }
    at = end;
  }
  value.set_attributes(attributes);
}

// One cell of the totals band: the value (a dash while there is none) with its unit, over
// its label.
Gtk::Widget* stat(const std::optional<std::string>& value, const std::optional<std::string>& unit,
                  const std::string& name) {
  auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  cell->add_css_class("tvn-stat-cell");
  cell->set_hexpand(true);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 3);
  line->set_valign(Gtk::Align::BASELINE);
  auto* v = label(value.value_or("\u2014"), {"tvn-stat-value"});
  v->set_ellipsize(Pango::EllipsizeMode::END);
  v->set_valign(Gtk::Align::BASELINE);
  line->append(*v);
  // A value without a unit of its own brings its words along. The dash for a missing value is left
  // at full size and gets no unit beside it.
  if (value && !unit) wordsAsUnits(*v);
  if (value && unit) {
    auto* u = label(*unit, {"tvn-stat-unit"});
    u->set_valign(Gtk::Align::BASELINE);
    line->append(*u);
  }
  cell->append(*line);
  auto* l = label(name, {"tvn-stat-label"});
  l->set_halign(Gtk::Align::START);
  cell->append(*l);
  return cell;
}

// The pencil's slanted stroke beside the pencil row.
Gtk::Widget* pencilStroke() {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  area->set_content_width(22);
  area->set_content_height(6);
  area->set_valign(Gtk::Align::CENTER);
  area->set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) {
    const bool dark = darkAppearance();
    // Slants the stroke: x becomes x - 0.36 * y + 1, so the top edge moves 1 px right and the
    // bottom edge, at y = 6, 1.16 px left. The path and gradient below are given in these slanted
    // coordinates.
    cr->transform(Cairo::Matrix(1, 0, -0.36, 1, 1, 0));
    auto gradient = Cairo::LinearGradient::create(0, 0, w, 0);
    const Rgba a = Tok::pencil.in(dark), b = Tok::pencilDeep.in(dark);
    gradient->add_color_stop_rgba(0, a.red, a.green, a.blue, a.alpha);
    gradient->add_color_stop_rgba(1, b.red, b.green, b.blue, b.alpha);
    const double r = h / 2.0;
    cr->begin_new_sub_path();
    cr->arc(r, r, r, M_PI / 2, 3 * M_PI / 2);
    cr->arc(w - r, r, r, -M_PI / 2, M_PI / 2);
    cr->close_path();
    cr->set_source(gradient);
    cr->fill();
  });
  return area;
}

}  // namespace

// The frame is built once and kept. The handlers are connected before the closing refresh() and
// reload(), so a change signalled by that first load is not missed; refresh() comes first to show
// the state as it stands.
RecordView::RecordView(AppModel& model) : model_(model), state_(model) {
  add_css_class("tvn-paper");
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  cap_.set_halign(Gtk::Align::FILL);
  cap_.set_margin_start(44);
  cap_.set_margin_end(44);
  cap_.set_margin_top(8);
  cap_.set_margin_bottom(60);
  column_.set_halign(Gtk::Align::FILL);
  set_child(cap_);

  // Back to the drafts.
  auto* backRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 3);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*chevron);
  chevron->set_from_icon_name("go-previous-symbolic");
  chevron->set_pixel_size(10);
  backRow->append(*chevron);
  backRow->append(*label(t("library.title"), {}));
  back_.set_child(*backRow);
  accessible::label(back_, t("library.title"));
  back_.add_css_class("flat");
  back_.add_css_class("tvn-record-back");
  back_.set_halign(Gtk::Align::START);
  back_.signal_clicked().connect([this] { model_.navigation.route = Route::drafts; });
  column_.append(back_);

  // The title and the period tabs.
  auto* title = label(t("record.title"), {"tvn-record-title"});
  title->set_hexpand(true);
  title->set_halign(Gtk::Align::START);
  titleRow_.append(*title);
  auto* tabs = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  tabs->set_valign(Gtk::Align::CENTER);
  // p is captured by value because the handler outlives the loop. tabs_ keeps plain pointers: the
  // row owns the buttons, and refresh() uses the map to mark the chosen one.
  for (RecordPeriod p : kRecordPeriods) {
    auto* tab = Gtk::make_managed<Gtk::Button>(t(tabKey(p)));
    tab->add_css_class("flat");
    tab->add_css_class("tvn-record-tab");
    tab->signal_clicked().connect([this, p] { state_.choose(p); });
    tabs->append(*tab);
    tabs_[p] = tab;
  }
  titleRow_.append(*tabs);

  // Previous, next and the range.
  auto step = [](Gtk::Button& button, const char* icon, const std::string& name) {
    button.set_icon_name(icon);
    button.add_css_class("flat");
    button.add_css_class("tvn-record-step");
    button.set_tooltip_text(name);
    accessible::label(button, name);
  };
  step(prev_, "go-previous-symbolic", t("record.prev"));
  step(next_, "go-next-symbolic", t("record.next"));
  prev_.signal_clicked().connect([this] { state_.step(-1); });
  next_.signal_clicked().connect([this] { state_.step(1); });
  range_.add_css_class("tvn-record-range");
  range_.set_margin_start(6);
  stepRow_.append(prev_);
  stepRow_.append(next_);
  stepRow_.append(range_);
  // The steps sit closer under the title than the column's blocks stand apart.
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
  header->append(titleRow_);
  header->append(stepRow_);
  column_.append(*header);
  column_.append(content_);

  connections_.push_back(state_.changed.connect([this] { refresh(); }));
  connections_.push_back(model_.sync.account.changed().connect([this] { state_.reload(); }));
  // The top drafts take their names and their trash state from the library, so a change there
  // needs a rebuild but no new load.
  connections_.push_back(model_.library.docs.changed().connect([this] { refresh(); }));
  signal_realize().connect(
      [this] { followWindowActive(*this, windowActive_, [this] { state_.reload(); }); });
  refresh();
  state_.reload();
}

// A zone change started from foot() may still be waiting when the page goes; it holds its own
// share of alive_ and reads false there instead of touching state_. The connected handlers capture
// this and have to be cut as well.
RecordView::~RecordView() {
  *alive_ = false;
  for (auto& c : connections_) c.disconnect();
  windowActive_.disconnect();
}

// Brings the whole page in line with the state: tabs, steps and range are updated in place, the
// content below is thrown away and built again. Widgets inside content_ therefore do not survive a
// call, and pointers to them must not be kept across it.
void RecordView::refresh() {
  for (auto& [p, tab] : tabs_) {
    if (p == state_.period())
      tab->add_css_class("selected");
    else
      tab->remove_css_class("selected");
  }
  next_.set_sensitive(state_.canStepForward());
  next_.set_opacity(state_.canStepForward() ? 1 : 0.35);
  const RecordStats* current = state_.current();
  range_.set_text(current ? RecordDates::rangeText(state_.period(), *current) : "");

  // Cleared before the children go, as removal destroys the managed chart; chart() stays null
  // unless fillStatistics() makes a new one.
  chart_ = nullptr;
  while (Gtk::Widget* child = content_.get_first_child()) content_.remove(*child);
  switch (state_.content()) {
    case RecordPageState::Content::signedOut:
      content_.append(*message(t("mac.habits.account")));
      return;
    case RecordPageState::Content::failed:
      content_.append(*message(*state_.failed()));
      return;
    case RecordPageState::Content::notReady:
      content_.append(*message(t("record.not_ready")));
      return;
    case RecordPageState::Content::stats:
      fillStatistics(current);
      return;
  }
}

// Stacks the blocks from the top down. Without figures the band is still shown, with dashes, over
// a spinner, so the page keeps its upper part during a load.
void RecordView::fillStatistics(const RecordStats* current) {
  content_.append(*numbers(current));
  if (!current) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_margin_top(40);
    spinner->set_margin_bottom(40);
    spinner->set_halign(Gtk::Align::CENTER);
    spinner->start();
    content_.append(*spinner);
    return;
  }
  const RecordStats& s = *current;
  chart_ = Gtk::make_managed<RecordChartView>();
  chart_->show(state_.period(), RecordDates::bars(state_.period(), s));
  content_.append(*chart_);
  if (s.added == 0 && s.cut == 0) {
    auto* empty = label(t("record.empty"), {"tvn-tertiary", "tvn-record-small"});
    empty->set_halign(Gtk::Align::CENTER);
    content_.append(*empty);
  }
  if (s.edits >= 1 || s.reviews >= 1) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->append(*pencilStroke());
    row->append(*label(t("record.pencil", {{"edits", L10n::number(s.edits)},
                                           {"kept", L10n::number(s.kept)},
                                           {"reviews", L10n::number(s.reviews)}}),
                       {"tvn-secondary", "tvn-record-small", "tvn-tnum"}));
    content_.append(*row);
  }
  if (!s.top.empty()) content_.append(*topList(s));
  content_.append(*foot(s));
}

Gtk::Widget* RecordView::numbers(const RecordStats* s) {
  // Four cells of one width, with a rule between each two: the rules stand still as the
  // figures change with the period (a cell sized by its figure moved them at each tab).
  auto* band = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  band->set_homogeneous(true);
  band->add_css_class("tvn-record-band");
  // Without figures this gives no value whatever n is, so the 0 passed for a null s shows as a
  // dash, while a counted 0 shows as a number.
  auto value = [s](int64_t n) -> std::optional<std::string> {
    if (!s) return std::nullopt;
    return L10n::number(n);
  };
  const int64_t soFar = s ? RecordDates::daysSoFar(*s) : 0;
  const std::string words = t("record.unit_words");
  Gtk::Widget* cells[] = {
      stat(value(s ? s->added : 0), words, t("record.written")),
      stat(value(s ? s->cut : 0), words, t("record.cut")),
      stat(s ? std::optional(RecordDates::time(s->seconds)) : std::nullopt, std::nullopt,
           t("record.time")),
      stat(s ? std::optional(t("record.days_value", {{"days", L10n::number(s->daysWritten)},
                                                     {"of", L10n::number(soFar)}}))
             : std::nullopt,
           std::nullopt, t("record.days"))};
  // The band is empty for the first cell, so the rule goes on the left of the second, third and
  // fourth: three rules for four cells.
  for (Gtk::Widget* cell : cells) {
    if (band->get_first_child()) cell->add_css_class("tvn-stat-divided");
    band->append(*cell);
  }
  return band;
}

Gtk::Widget* RecordView::topList(const RecordStats& s) {
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
  // The table's heading names its columns: the drafts, then the words written and cut, over
  // the figures' columns at their widths.
  auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  heading->add_css_class("tvn-top-heading");
  auto* drafts = label(t("record.top"), {"tvn-record-heading"});
  drafts->set_xalign(0);
  drafts->set_hexpand(true);
  heading->append(*drafts);
  for (const char* key : {"record.written", "record.cut"}) {
    auto* column = label(t(key), {"tvn-record-heading"});
    column->set_size_request(84, -1);
    column->set_xalign(1);
    heading->append(*column);
  }
  list->append(*heading);
  // The rows' text stands flush with the column; their hover background reaches 12 pt into
  // the margins on both sides (the stylesheet's shadows draw it there).
  auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  const auto& docs = model_.library.docs();
  for (const auto& d : s.top) {
    auto local =
        std::find_if(docs.begin(), docs.end(), [&](const DocRow& r) { return r.uid == d.uid; });
    const bool here = local != docs.end();
    // The first match wins. A draft marked gone hides its name even if the library has it; next
    // comes the library's own title, then the title and the first line that came with the figures,
    // and last the name for a new draft.
    std::string name = d.gone             ? t("record.top_gone")
                       : here             ? local->displayTitle(t("editor.new"))
                       : !d.title.empty() ? d.title
                       : !d.first.empty() ? d.first
                                          : t("editor.new");
    // Goes by the title, not by the name shown: a draft outside the library with an empty title
    // and the first line "Hello" reads "Hello" in the dimmer ink.
    const bool dim = here ? local->title.empty() : d.title.empty();
    // Either side may know of the trash first, so one is enough for the tag. To open, a draft must
    // be in the library, not gone, and clear of both trash marks.
    const bool trashed = d.trashed || (here && local->deletedAt);
    const bool opens = !d.trashed && !d.gone && here && !local->deletedAt;

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* nameBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    nameBox->set_hexpand(true);
    auto* n = label(name, {dim ? "tvn-tertiary" : "tvn-ink"});
    n->set_ellipsize(Pango::EllipsizeMode::END);
    n->set_xalign(0);
    nameBox->append(*n);
    if (trashed)
      nameBox->append(*label(t("record.top_trashed"), {"tvn-tertiary", "tvn-record-tag"}));
    row->append(*nameBox);
    std::string added = "+";
    added += L10n::number(d.added);
    auto* plus = label(added, {"tvn-tnum"});
    // The 84 px and the row's spacing of 12 repeat the heading's; change them together or the
    // figures leave their columns.
    plus->set_size_request(84, -1);
    plus->set_xalign(1);
    row->append(*plus);
    // Nothing cut shows as a dash; a cut of 5 shows as 5 behind a true minus sign (U+2212), not a
    // hyphen.
    auto* minus =
        label(d.cut >= 1 ? "\u2212" + L10n::number(d.cut) : "\u2014", {"tvn-tnum", "tvn-tertiary"});
    minus->set_size_request(84, -1);
    minus->set_xalign(1);
    row->append(*minus);
    if (opens) {
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->add_css_class("flat");
      button->add_css_class("tvn-top-row");
      button->set_child(*row);
      // uid is copied, as d belongs to figures a reload may replace before the click.
      button->signal_clicked().connect([this, uid = d.uid] { model_.navigation.open(uid); });
      accessible::label(*button, name);
      rows->append(*button);
    } else {
      row->add_css_class("tvn-top-row");
      rows->append(*row);
    }
  }
  list->append(*rows);
  return list;
}

// Two lines under a rule: the note, then the zone at the left and the plans link at the right.
// Without a start date the lifetime label is left out, and with an empty zone the zone text and
// its switch.
Gtk::Widget* RecordView::foot(const RecordStats& s) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  auto* rule = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
  rule->set_margin_bottom(12);
  box->append(*rule);

  auto* first = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 16);
  auto* note = label(t("record.note"), {"tvn-record-note"});
  note->set_wrap(true);
  note->set_xalign(0);
  note->set_hexpand(true);
  first->append(*note);
  if (s.since) {
    auto* since = label(
        t("record.since", {{"date", RecordDates::format(RecordDates::date(*s.since), "yMMMMd")},
                           {"words", L10n::number(s.lifetime)}}),
        {"tvn-record-note", "tvn-tnum"});
    since->set_valign(Gtk::Align::START);
    since->set_margin_start(8);
    first->append(*since);
  }
  box->append(*first);

  auto* last = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  last->set_margin_top(8);
  if (!s.zone.empty()) {
    last->append(
        *label(t("record.zone", {{"zone", RecordDates::zoneName(s.zone)}}), {"tvn-record-note"}));
    const std::string device = Statistics::deviceZone();
    // The switch is offered only while the two zones differ by name; after a change and a reload
    // the rebuilt foot compares them again.
    if (s.zone != device) {
      last->append(*label("\u00b7", {"tvn-record-note"}));
      // The stylesheet underlines the title with a rule of its own colour under the label.
      auto* title = label(t("record.use_device", {{"zone", RecordDates::zoneName(device)}}),
                          {"tvn-underline"});
      auto* use = Gtk::make_managed<Gtk::Button>();
      use->set_child(*title);
      use->add_css_class("flat");
      use->add_css_class("tvn-link");
      // The inner lambda is a coroutine, so what it needs comes in as parameters: those are kept
      // in its frame, whereas captures would die with the temporary closure at the end of the
      // statement. The shared alive_ flag tells it after the wait whether the page, and with it
      // state, still exists; model is used before the wait.
      use->signal_clicked().connect([this] {
        [](AppModel& model, RecordPageState& state, std::shared_ptr<bool> alive) -> Task<void> {
          co_await model.statistics.useThisZoneForRecord();
          if (*alive) state.reload();
        }(model_, state_, alive_)
                                                                                        .detach();
      });
      last->append(*use);
    }
  }
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_hexpand(true);
  spacer->set_size_request(8, -1);
  last->append(*spacer);
  auto* plans = Gtk::make_managed<Gtk::Button>(t("record.plans"));
  plans->add_css_class("flat");
  plans->add_css_class("tvn-link");
  plans->signal_clicked().connect([this] {
    // The plans show in the editor page, so the page comes to the front first.
    if (model_.navigation.route() != Route::doc) model_.navigation.route = Route::doc;
    model_.sync.openPlans();
  });
  last->append(*plans);
  box->append(*last);
  return box;
}

}  // namespace tvn
