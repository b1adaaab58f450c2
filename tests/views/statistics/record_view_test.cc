// The statistics page and the week strip on the real model, signed in to the stand-in
// service: they show the service's figures and bars for the week, the month and the year,
// step back and forward, show the hint and ask nothing while signed out, read out the bar
// under the pointer, open the top drafts, switch the statistics zone, lead to the plans,
// and the strip's days open the page. Expectations come from the service's own replies, so
// nothing here depends on today's date.
#include <gtest/gtest.h>

#include <gtkmm/spinner.h>
#include <gtkmm/window.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../common/stand_in_service.h"
#include "../../model/library_fixture.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "model/l10n.h"
#include "model/record_chart.h"
#include "model/record_dates.h"
#include "views/statistics/record_strip.h"
#include "views/statistics/record_view.h"

namespace tvn {
namespace {

using testing::uid;

// Widgets of a type under a widget, in tree order, visible ones only.
template <typename W>
void collect(Gtk::Widget& widget, std::vector<W*>& out) {
  if (!widget.get_visible()) return;
  if (auto* found = dynamic_cast<W*>(&widget)) out.push_back(found);
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    collect(*child, out);
}
template <typename W>
std::vector<W*> all(Gtk::Widget& widget) {
  std::vector<W*> out;
  collect(widget, out);
  return out;
}

// The texts of the shown labels under a widget carrying a CSS class ("" for every label).
std::vector<std::string> texts(Gtk::Widget& widget, const char* cssClass = "") {
  std::vector<std::string> out;
  for (auto* label : all<Gtk::Label>(widget))
    if (!*cssClass || label->has_css_class(cssClass)) out.push_back(label->get_text().raw());
  return out;
}

bool shows(Gtk::Widget& widget, const std::string& text) {
  auto found = texts(widget);
  return std::find(found.begin(), found.end(), text) != found.end();
}

// The shown button whose own label, or a label inside it, reads `text`.
Gtk::Button* buttonReading(Gtk::Widget& widget, const std::string& text) {
  for (auto* button : all<Gtk::Button>(widget))
    if (button->get_label().raw() == text || shows(*button, text)) return button;
  return nullptr;
}

// The widths of the totals band's cells once the page has laid them out.
std::vector<int> cellWidths(RecordView& view) {
  std::vector<int> widths;
  test::runUntil([&] {
    widths.clear();
    for (auto* box : all<Gtk::Box>(view.content()))
      if (box->has_css_class("tvn-stat-cell")) widths.push_back(box->get_width());
    return widths.size() == 4 && widths[0] > 0;
  });
  return widths;
}

// The widths of cells that share a band equally: the band's pixels split evenly, and the
// pixels left over, one each, to the first cells (the band is laid out in whole pixels).
std::vector<int> equalShares(int band, int cells) {
  std::vector<int> shares;
  for (int i = 0; i < cells; ++i) shares.push_back(band / cells + (i < band % cells ? 1 : 0));
  return shares;
}

void press(Gtk::Button& button) {
  ASSERT_TRUE(button.get_sensitive() && button.get_visible());
  g_signal_emit_by_name(button.gobj(), "clicked");
}

class RecordPage : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    savedZone_.reset(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    lib_.add('a', 100);
    lib_.add('b', 200);
    lib_.add('c', 300);
    lib_.settle();
    model().statistics.pause = std::chrono::milliseconds(0);
    Account::useServer(service_.url());
    grant_ = service_.issueToken({{"name", "Ann"}});
    seed();
  }
  void TearDown() override {
    window_.reset();
    icu::TimeZone::setDefault(*savedZone_);
    L10n::reset();
  }

  AppModel& model() { return *lib_.model; }

  // Writing today and on days up to five months back, in drafts a, b and c, which the
  // service holds too; the account counts its days in Tokyo's zone, not the device's.
  void seed() {
    const int64_t day = 86400000;
    const int64_t now = static_cast<int64_t>(Statistics::now());
    const int back[] = {0, 1, 3, 9, 20, 45, 80, 150};
    const char drafts[] = {'a', 'b', 'c'};
    Json writing = Json::array();
    for (int i = 0; i < 8; ++i)
      writing.push_back({{"at", now - back[i] * day},
                         {"uid", uid(drafts[i % 3])},
                         {"added", 100 * (i + 1) + 7},
                         {"cut", 13 * i},
                         {"seconds", 600 * (i + 1)}});
    Json docs = Json::array();
    for (char d : drafts) docs.push_back({{"uid", uid(d)}, {"title", std::string("Draft ") + d}});
    service_.control(
        "POST", "seed",
        {{"user_id", grant_.userId}, {"writing", writing}, {"docs", docs}, {"zone", "Asia/Tokyo"}});
  }

  void signIn() {
    AccountInfo info{grant_.token, grant_.device, grant_.userId, "Ann", "ann@example.com"};
    Account::useKeyring(std::make_shared<FakeKeyring>(info.toJson()));
    model().sync.account = info;
  }

  // What the service answers for a period now, asked as the page asks.
  RecordStats served(RecordPeriod period, int64_t offset) {
    auto reply = service_.request(
        "GET",
        "/api/v1" + Statistics::statsPath(to_string(period), offset, Statistics::deviceZone()), {},
        grant_.token);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return RecordStats(reply.json());
  }

  int statsRequests() {
    int count = 0;
    // Kept whole: a loop over a member of the temporary would read it after it is freed.
    const Json log = service_.control("GET", "requests");
    for (const auto& r : log["requests"])
      if (r["path"] == "/api/v1/me/stats") ++count;
    return count;
  }

  void show(Gtk::Widget& child) {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(900, 900);
    window_->set_child(child);
    window_->present();
    ASSERT_TRUE(test::runUntil([&] { return window_->get_mapped(); }));
  }

  RecordView& page() {
    auto* view = Gtk::make_managed<RecordView>(model());
    show(*view);
    return *view;
  }

  // Waits until the page shows the figures of a period and offset.
  bool showsPeriod(RecordView& view, RecordPeriod period, int64_t offset) {
    return test::runUntil([&] {
      const RecordStats* s = view.state().current();
      return s && s->period == to_string(period) && s->offset == offset;
    });
  }

  // The page shows the service's figures for the period: the totals band, the range and
  // the chart's bars.
  void expectFigures(RecordView& view, RecordPeriod period, int64_t offset) {
    SCOPED_TRACE(std::string(to_string(period)) + " " + std::to_string(offset));
    const RecordStats s = served(period, offset);
    ASSERT_TRUE(s.ready);
    EXPECT_EQ(texts(view.content(), "tvn-stat-value"),
              (std::vector<std::string>{
                  L10n::number(s.added), L10n::number(s.cut), RecordDates::time(s.seconds),
                  t("record.days_value", {{"days", L10n::number(s.daysWritten)},
                                          {"of", L10n::number(RecordDates::daysSoFar(s))}})}));
    EXPECT_EQ(texts(view.content(), "tvn-stat-unit").size(), 2u);  // words written and cut
    EXPECT_EQ(view.rangeText().raw(), RecordDates::rangeText(period, s));
    EXPECT_FALSE(view.rangeText().empty());

    ASSERT_NE(view.chart(), nullptr);
    ASSERT_TRUE(test::runUntil([&] { return view.chart()->get_width() > 0; }));
    const auto& bars = view.chart()->bars();
    const size_t expected = period == RecordPeriod::year ? 12 : s.days.size();
    ASSERT_EQ(bars.size(), expected);
    if (period == RecordPeriod::week) {
      EXPECT_EQ(bars.size(), 7u);
    }
    int64_t added = 0, cut = 0, largest = 1;
    for (const auto& bar : bars) {
      added += bar.added.value_or(0);
      cut += bar.cut.value_or(0);
      largest = std::max({largest, bar.added.value_or(0), bar.cut.value_or(0)});
    }
    EXPECT_EQ(added, s.added);  // every word of the period stands in some bar
    EXPECT_EQ(cut, s.cut);

    const ChartLayout layout = view.chart()->layout(view.chart()->get_width());
    ASSERT_EQ(layout.slots.size(), bars.size());
    EXPECT_EQ(layout.top, RecordDates::nice(largest));
    EXPECT_GE(layout.top, largest);
    for (const auto& slot : layout.slots) {
      const auto& bar = bars[slot.bar];
      // A bar with words rises above the zero line and stays inside the plot; a future or
      // empty one draws nothing.
      EXPECT_EQ(slot.written.has_value(), bar.added.value_or(0) > 0) << bar.label;
      if (slot.written) {
        EXPECT_NEAR(slot.written->y + slot.written->height, layout.zeroY, 0.01);
        EXPECT_GE(slot.written->y, layout.plotTop - 0.01);
      }
      if (slot.cut) {
        EXPECT_NEAR(slot.cut->y, layout.zeroY, 0.01);
      }
      EXPECT_GT(slot.width, 0);
      if (bar.today) {
        EXPECT_TRUE(slot.label.has_value()) << "today's bar is always labelled";
      }
    }
    const bool hasToday = std::any_of(bars.begin(), bars.end(), [](auto& b) { return b.today; });
    EXPECT_EQ(hasToday, offset == 0);
  }

  testing::Library lib_;
  testing::StandInService service_;
  testing::StandInService::Grant grant_;
  std::unique_ptr<icu::TimeZone> savedZone_;
  std::unique_ptr<Gtk::Window> window_;
};

TEST_F(RecordPage, ShowsTheServicesFiguresForEachPeriodAndStepsThroughTime) {
  signIn();
  RecordView& view = page();
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::week, 0));
  expectFigures(view, RecordPeriod::week, 0);
  EXPECT_FALSE(view.next().get_sensitive());
  EXPECT_NEAR(view.next().get_opacity(), 0.35, 0.01);
  EXPECT_TRUE(view.tab(RecordPeriod::week).has_css_class("selected"));
  // The four cells share the band equally, whatever their figures.
  const std::vector<int> widths = cellWidths(view);
  ASSERT_EQ(widths.size(), 4u);
  EXPECT_EQ(widths, equalShares(widths[0] + widths[1] + widths[2] + widths[3], 4));

  for (RecordPeriod period : {RecordPeriod::month, RecordPeriod::year}) {
    press(view.tab(period));
    // Until the period's reply comes: placeholders, a spinner and no range.
    EXPECT_EQ(texts(view.content(), "tvn-stat-value"), std::vector<std::string>(4, "\u2014"));
    EXPECT_TRUE(view.rangeText().empty());
    EXPECT_FALSE(all<Gtk::Spinner>(view.content()).empty());
    EXPECT_EQ(view.chart(), nullptr);
    EXPECT_TRUE(view.tab(period).has_css_class("selected"));
    EXPECT_FALSE(view.tab(RecordPeriod::week).has_css_class("selected"));
    ASSERT_TRUE(showsPeriod(view, period, 0));
    expectFigures(view, period, 0);
    EXPECT_EQ(cellWidths(view), widths) << "the cells moved with the period's figures";
  }

  // Back one month and two, then forward again.
  press(view.tab(RecordPeriod::month));
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::month, 0));
  const std::string thisMonth = view.rangeText();
  press(view.previous());
  EXPECT_TRUE(view.rangeText().empty());  // the old month is not shown for this one
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::month, -1));
  expectFigures(view, RecordPeriod::month, -1);
  EXPECT_TRUE(view.next().get_sensitive());
  EXPECT_NEAR(view.next().get_opacity(), 1.0, 0.01);
  press(view.previous());
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::month, -2));
  expectFigures(view, RecordPeriod::month, -2);
  press(view.next());
  press(view.next());
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::month, 0));
  EXPECT_EQ(view.rangeText().raw(), thisMonth);
  EXPECT_FALSE(view.next().get_sensitive());
}

// Figures at the 64-bit extremes are no counts: the page shows them held to what it can
// show, never "-9,223…" words cut, and its bars stay inside the plot.
TEST_F(RecordPage, FiguresAtTheIntegerExtremesAreShownHeldToWhatFits) {
  signIn();
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  Json reply =
      service_
          .request("GET", "/api/v1" + Statistics::statsPath("week", 0, Statistics::deviceZone()),
                   {}, grant_.token)
          .json();
  reply["totals"] = {{"added", max}, {"cut", min}, {"seconds", min}, {"days", max}};
  for (auto& day : reply["days"]) {
    day["added"] = max;
    day["cut"] = min;
  }
  service_.control("POST", "fail",
                   {{"path", "/api/v1/me/stats"},
                    {"status", 200},
                    {"type", "application/json"},
                    {"text", reply.dump()},
                    {"count", 100}});
  RecordView& view = page();
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::week, 0));
  const auto values = texts(view.content(), "tvn-stat-value");
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], L10n::number(RecordStats::kMaxCount));
  EXPECT_EQ(values[1], L10n::number(0));
  EXPECT_EQ(values[2], RecordDates::time(0));
  for (const auto& text : texts(view.content()))
    EXPECT_EQ(text.find("-9"), std::string::npos) << text;
  ASSERT_NE(view.chart(), nullptr);
  ASSERT_TRUE(test::runUntil([&] { return view.chart()->get_width() > 0; }));
  const ChartLayout layout = view.chart()->layout(view.chart()->get_width());
  for (const auto& slot : layout.slots) {
    if (!slot.written) continue;
    EXPECT_GE(slot.written->y, layout.plotTop - 0.01);
    EXPECT_NEAR(slot.written->y + slot.written->height, layout.zeroY, 0.01);
  }
}

TEST_F(RecordPage, SignedOutShowsTheHintAndAsksNothingAndSigningInLoads) {
  RecordView& view = page();
  EXPECT_EQ(texts(view.content()), std::vector<std::string>{t("mac.habits.account")});
  EXPECT_EQ(view.chart(), nullptr);
  EXPECT_TRUE(view.rangeText().empty());

  signIn();
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::week, 0));
  expectFigures(view, RecordPeriod::week, 0);
  const int asked = statsRequests();

  model().sync.account = std::nullopt;
  EXPECT_EQ(texts(view.content()), std::vector<std::string>{t("mac.habits.account")});
  EXPECT_EQ(view.chart(), nullptr);
  press(view.tab(RecordPeriod::year));  // a tab while signed out asks nothing either
  while (g_main_context_iteration(nullptr, false)) {
  }
  EXPECT_EQ(texts(view.content()), std::vector<std::string>{t("mac.habits.account")});
  EXPECT_EQ(statsRequests(), asked);

  signIn();
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::year, 0));
  expectFigures(view, RecordPeriod::year, 0);
}

TEST_F(RecordPage, HoveringABarReadsItOut) {
  test::FakeKeyboard pointer;
  if (!pointer.usable()) GTEST_SKIP() << "no X test extension here";
  signIn();
  RecordView& view = page();
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::week, 0));
  RecordChartView* chart = view.chart();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(test::runUntil([&] { return chart->get_width() > 0; }));
  const ChartLayout layout = chart->layout(chart->get_width());
  // Today's bar has the words written today.
  const auto today = std::find_if(layout.slots.begin(), layout.slots.end(),
                                  [](const auto& slot) { return slot.today; });
  ASSERT_NE(today, layout.slots.end());
  const size_t index = size_t(today - layout.slots.begin());
  const double x = today->left + today->width / 2;
  pointer.pointAt(*chart, x, layout.zeroY - 4);
  ASSERT_TRUE(test::runUntil([&] { return chart->hovered() == index; }));
  const auto& bar = chart->bars()[index];
  ASSERT_TRUE(bar.added && *bar.added > 0);
  const std::string readout = chart->readoutAt(x);
  EXPECT_EQ(readout, barReadout(RecordPeriod::week, bar));
  EXPECT_NE(readout.find(L10n::number(*bar.added)), std::string::npos);

  // Off the plot, to the axis labels: no bar.
  pointer.pointAt(*chart, 2, layout.zeroY);
  ASSERT_TRUE(test::runUntil([&] { return !chart->hovered(); }));
  EXPECT_EQ(chart->readoutAt(2), "");
}

TEST_F(RecordPage, TopDraftsOpenAndTheFootSwitchesTheZoneAndLeadsToThePlans) {
  model().library.trash(uid('c'));
  signIn();
  RecordView& view = page();
  press(view.tab(RecordPeriod::year));
  ASSERT_TRUE(showsPeriod(view, RecordPeriod::year, 0));
  const RecordStats year = served(RecordPeriod::year, 0);
  ASSERT_FALSE(year.top.empty());

  // Every top draft of the reply has its row, with its words; only a live draft opens.
  EXPECT_TRUE(shows(view.content(), t("record.top")));
  // The figures' columns are headed too.
  for (const char* key : {"record.written", "record.cut"}) {
    auto found = texts(view.content(), "tvn-record-heading");
    EXPECT_NE(std::find(found.begin(), found.end(), t(key)), found.end()) << key;
  }
  for (const auto& top : year.top) {
    SCOPED_TRACE(top.uid);
    EXPECT_TRUE(shows(view.content(), "+" + L10n::number(top.added)));
    Gtk::Button* row = buttonReading(view.content(), top.title);
    if (top.uid == uid('c')) {
      EXPECT_EQ(row, nullptr) << "a draft in the trash does not open";
      EXPECT_TRUE(shows(view.content(), t("record.top_trashed")));
    } else {
      EXPECT_NE(row, nullptr);
    }
  }
  Gtk::Button* open = buttonReading(view.content(), "Draft a");
  ASSERT_NE(open, nullptr);
  press(*open);
  EXPECT_EQ(model().navigation.route(), Route::doc);
  EXPECT_EQ(model().navigation.currentUid(), uid('a'));

  // The service counts in Tokyo's zone: the foot names it and offers the device's.
  EXPECT_TRUE(
      shows(view.content(), t("record.zone", {{"zone", RecordDates::zoneName("Asia/Tokyo")}})));
  Gtk::Button* useDevice = buttonReading(
      view.content(), t("record.use_device", {{"zone", RecordDates::zoneName("Europe/Berlin")}}));
  ASSERT_NE(useDevice, nullptr);
  press(*useDevice);
  ASSERT_TRUE(test::runUntil([&] {
    const RecordStats* s = view.state().current();
    return s && s->zone == "Europe/Berlin";
  }));
  EXPECT_EQ(model().sync.accountZone(), "Europe/Berlin");
  EXPECT_EQ(service_.control("GET", "state?user_id=" + std::to_string(grant_.userId))["zone"],
            "Europe/Berlin");
  EXPECT_TRUE(
      shows(view.content(), t("record.zone", {{"zone", RecordDates::zoneName("Europe/Berlin")}})));
  EXPECT_FALSE(shows(view.content(), "\u00b7"));  // the device's zone is the account's now

  // The plans show in the editor page, which comes to the front first.
  Gtk::Button* plans = buttonReading(view.content(), t("record.plans"));
  ASSERT_NE(plans, nullptr);
  press(*plans);
  EXPECT_EQ(model().navigation.route(), Route::doc);
  ASSERT_TRUE(test::runUntil([&] { return !lib_.page->argsOf("tool(plans)").empty(); }));
}

TEST_F(RecordPage, TheStripShowsThisWeeksDaysAndOpensThePage) {
  auto* strip = Gtk::make_managed<RecordStrip>(model());
  show(*strip);
  EXPECT_FALSE(strip->get_visible());  // signed out: no space taken

  signIn();
  ASSERT_TRUE(test::runUntil([&] { return strip->get_visible(); }));
  const RecordStats week = served(RecordPeriod::week, 0);
  ASSERT_GT(week.added, 0);
  EXPECT_EQ(strip->summary().raw(), t("record.strip", {{"written", L10n::number(week.added)},
                                                       {"cut", L10n::number(week.cut)},
                                                       {"time", RecordDates::time(week.seconds)}}));

  // Seven days from Monday: the busiest is full height, days without words and days to come
  // are flat, and none with words is lower than the least mark.
  const auto bars = RecordDates::bars(RecordPeriod::week, week);
  const auto& heights = strip->barHeights();
  ASSERT_EQ(heights.size(), 7u);
  ASSERT_EQ(bars.size(), 7u);
  int64_t peak = 0;
  for (const auto& bar : bars) peak = std::max(peak, bar.added.value_or(0));
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(bars[i].label);
    const int64_t added = bars[i].added.value_or(0);
    if (added < 1) {
      EXPECT_EQ(heights[i], 2);
    } else if (added == peak) {
      EXPECT_EQ(heights[i], 22);
    } else {
      EXPECT_GE(heights[i], 3);
    }
  }
  EXPECT_EQ(std::count(heights.begin(), heights.end(), 22.0), 1);

  press(*strip);
  EXPECT_EQ(model().navigation.route(), Route::record);

  model().sync.account = std::nullopt;
  EXPECT_FALSE(strip->get_visible());
}

}  // namespace
}  // namespace tvn
