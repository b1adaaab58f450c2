// The statistics reply, the statistics calendar and the chart layout, without a display or a
// service: reading every key leniently, day keys, bars, headings, the axis and the strip.
#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <limits>

#include "model/l10n.h"
#include "model/record_chart.h"
#include "model/record_dates.h"
#include "model/record_stats.h"
#include "model/statistics.h"

namespace tvn {
namespace {

using Json = nlohmann::json;
using RecordDates::Bar;

// Labels, headings and times come from the language tables, so the language is fixed to English;
// tests that compare no such text do without this fixture.
class RecordCalendar : public ::testing::Test {
 protected:
  void SetUp() override { L10n::use("en"); }
  void TearDown() override { L10n::reset(); }
};

// The second argument is the local day used when the reply has no usable "today". Fixing it keeps
// the results independent of the clock.
RecordStats stats(Json reply) {
  return RecordStats(reply, "2024-03-06");
}

TEST(RecordStatsReading, AnEmptyReplyTakesEveryDefault) {
  RecordStats s(Json::object());
  EXPECT_FALSE(s.ready);
  EXPECT_EQ(s.from, "");
  EXPECT_EQ(s.period, "");
  EXPECT_EQ(s.offset, 0);
  EXPECT_TRUE(s.days.empty());
  EXPECT_TRUE(s.top.empty());
  // Counts are held at zero or above, so none can cancel another: a sum of zero means that each of
  // them is zero.
  EXPECT_EQ(s.added + s.cut + s.seconds + s.daysWritten + s.edits + s.kept + s.reviews, 0);
  EXPECT_EQ(s.lifetime, 0);
  EXPECT_FALSE(s.since);
  // Without a second argument the fallback is the device's current day.
  EXPECT_EQ(s.today, Statistics::dayString(Statistics::now()));
}

TEST(RecordStatsReading, NumbersAreIntegersTruncatedAndHeldInRange) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  // The cases fall in three kinds: fractions are cut toward zero (-12.7 gives -12), values that
  // are no number (text, null, arrays, booleans, NaN) give 0, and numbers beyond 64 bits stop at
  // the nearer end. Converting such a double directly would be undefined behaviour.
  struct Case {
    Json value;
    int64_t want;
  } cases[] = {
      {12, 12},
      {12.7, 12},
      {-12.7, -12},
      {-1.0, -1},
      {"-1", 0},
      {nullptr, 0},
      {Json::array(), 0},
      {true, 0},
      {1e300, max},
      {-1e300, min},
      {uint64_t{18446744073709551615u}, max},
      {max, max},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordStats::number(c.value), c.want) << c.value.dump();
  // The offset goes by the same rules: a whole number written as -1.0 is taken, the text "-1" is
  // not.
  EXPECT_EQ(stats({{"offset", -1.0}}).offset, -1);
  EXPECT_EQ(stats({{"offset", "-1"}}).offset, 0);
}

TEST(RecordStatsReading, WrongShapesCountAsMissingWhileTheRestReads) {
  RecordStats s = stats({{"ready", true},
                         {"from", "2024-03-04"},
                         {"today", 5},
                         {"days", Json::array({{{"day", "2024-03-04"}, {"added", 3}}, 7})},
                         {"totals", Json::array({1, 2})},
                         {"top", Json::array({{{"uid", "a"}, {"gone", "yes"}, {"cut", 4}}})},
                         {"pencil", {{"edits", 2}, {"kept", 1.9}}},
                         {"lifetime", {{"added", 5}, {"since", 20240301}}}});
  EXPECT_TRUE(s.ready);
  EXPECT_EQ(s.from, "2024-03-04");
  EXPECT_EQ(s.today, "2024-03-06");  // not text: the local day
  // A single wrong element discards the whole list, including the good day in front of it.
  EXPECT_TRUE(s.days.empty());       // one element is no object
  EXPECT_EQ(s.added, 0);
  EXPECT_EQ(s.daysWritten, 0);
  ASSERT_EQ(s.top.size(), 1u);
  // The text "yes" is no boolean, so gone stays false, while the cut of 4 in the same entry is
  // still read.
  EXPECT_EQ(s.top[0], (RecordStats::Top{"a", "", "", false, false, 0, 4}));
  EXPECT_EQ(s.edits, 2);
  // 1.9 is cut to 1, not rounded to 2.
  EXPECT_EQ(s.kept, 1);
  EXPECT_EQ(s.lifetime, 5);
  // A date given as a number is not turned into text; it counts as missing.
  EXPECT_FALSE(s.since);
  EXPECT_EQ(stats({{"lifetime", {{"since", "2023-01-02"}}}}).since, "2023-01-02");
}

// Counts at the 64-bit extremes would show as "-9,223…" words and overflow the sums of the
// chart: every count is held between 0 and what the page can show.
TEST(RecordStatsReading, CountsAreHeldToWhatCanBeShown) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  const int64_t most = RecordStats::kMaxCount;
  RecordStats s =
      stats({{"offset", -3},
             {"days", {{{"day", "2024-03-04"}, {"added", max}, {"cut", min}, {"seconds", 1e300}}}},
             {"totals", {{"added", max}, {"cut", min}, {"seconds", -5}, {"days", 9}}},
             {"top", {{{"uid", "a"}, {"added", 1e300}, {"cut", -1}}}},
             {"pencil", {{"edits", max}, {"kept", min}, {"reviews", 7}}},
             {"lifetime", {{"added", uint64_t{18446744073709551615u}}}}});
  // The offset is negative for past periods, so holding it at zero like a count would send the
  // page back to the present.
  EXPECT_EQ(s.offset, -3);  // not a count
  ASSERT_EQ(s.days.size(), 1u);
  // The largest integer and 1e300 both end at kMaxCount, the smallest integer at 0.
  EXPECT_EQ(s.days[0], (RecordStats::Day{"2024-03-04", most, 0, most}));
  EXPECT_EQ(s.added, most);
  EXPECT_EQ(s.cut, 0);
  EXPECT_EQ(s.seconds, 0);
  EXPECT_EQ(s.daysWritten, 9);
  ASSERT_EQ(s.top.size(), 1u);
  EXPECT_EQ(s.top[0].added, most);
  EXPECT_EQ(s.top[0].cut, 0);
  EXPECT_EQ(s.edits, most);
  EXPECT_EQ(s.kept, 0);
  EXPECT_EQ(s.reviews, 7);
  EXPECT_EQ(s.lifetime, most);
}

TEST(RecordStatsReading, TextsLoseTheirNulBytes) {
  // The length is given because a string made from "\0" alone would end at the NUL and be empty.
  const std::string nul("\0", 1);
  RecordStats s = stats({{"top", {{{"uid", "a"}, {"title", "Ti" + nul + "tle"}, {"first", nul + "F"}}}}});
  ASSERT_EQ(s.top.size(), 1u);
  EXPECT_EQ(s.top[0].title, "Title");
  EXPECT_EQ(s.top[0].first, "F");
}

// Case counts and there is no default: an unknown or empty word gives no period, and the caller
// has to choose.
TEST(RecordStatsReading, PeriodsAreExactWords) {
  EXPECT_EQ(parseRecordPeriod("week"), RecordPeriod::week);
  EXPECT_EQ(parseRecordPeriod("year"), RecordPeriod::year);
  EXPECT_FALSE(parseRecordPeriod("Week"));
  EXPECT_FALSE(parseRecordPeriod(""));
}

TEST(RecordDayString, FollowsTheDeviceZoneInTheGregorianCalendar) {
  // The default zone belongs to the whole process, so a copy is kept and put back at the end;
  // later tests would otherwise run in Tokyo's zone.
  std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
  // 23:30 on 5 March 2024 in New York is 04:30 on the 6th in UTC.
  const double moment = 1709699400000.0;
  EXPECT_EQ(Statistics::dayString(moment), "2024-03-05");
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
  // The same moment is 13:30 on the 6th in Tokyo, nine hours ahead of UTC.
  EXPECT_EQ(Statistics::dayString(moment), "2024-03-06");
  icu::TimeZone::setDefault(*saved);
}

TEST(RecordQuery, TheZoneIsEncodedWithTheUnreservedSet) {
  // The path comes without the "/api/v1" that the service sees in front of it.
  EXPECT_EQ(Statistics::statsPath("month", -2, "Etc/GMT+5"),
            "/me/stats?period=month&offset=-2&zone=Etc%2FGMT%2B5");
  EXPECT_EQ(Statistics::queryValue("America/Port-au-Prince"), "America%2FPort-au-Prince");
  // Letters, digits and "-", ".", "_", "~" stay as they are. A space becomes "%20" and not "+".
  EXPECT_EQ(Statistics::queryValue("a b&c=d~_."), "a%20b%26c%3Dd~_.");
}

TEST_F(RecordCalendar, KeysAndDates) {
  EXPECT_EQ(RecordDates::key(*RecordDates::dateOf("2024-3-5")), "2024-03-05");
  // The empty part between the two dashes is dropped, which leaves three parts.
  EXPECT_EQ(RecordDates::key(*RecordDates::dateOf("2024--03-05")), "2024-03-05");
  EXPECT_EQ(RecordDates::key(*RecordDates::dateOf("2024-13-01")), "2025-01-01");  // lenient
  // Day 0 is the day before 1 March, and 2024 is a leap year.
  EXPECT_EQ(RecordDates::key(*RecordDates::dateOf("2024-03-00")), "2024-02-29");
  // Noon UTC of the day.
  EXPECT_EQ(*RecordDates::dateOf("1970-01-02"), 86400000.0 * 1.5);
  // Refused are too few or too many parts, parts that are no numbers, and numbers too large to be
  // a year.
  for (const char* bad :
       {"2024-03", "", "x-y-z", "2024-03-05-01", "99999999999-01-01", "9223372036854775807-1-1"})
    EXPECT_FALSE(RecordDates::dateOf(bad)) << bad;
  // Taken before the call, so that a fallback to the current time cannot come out smaller.
  const double before = Statistics::now();
  EXPECT_GE(RecordDates::date("2024-03"), before);  // malformed: now
}

TEST_F(RecordCalendar, WeekBars) {
  RecordStats s = stats({{"from", "2024-03-04"},
                         {"to", "2024-03-10"},
                         {"today", "2024-03-06"},
                         {"days", Json::array({{{"day", "2024-03-05"}, {"added", 40}, {"cut", 2}},
                                               {{"day", "2024-03-05"}, {"added", 99}},
                                               {{"day", "2024-03-08"}, {"added", 5}}})}});
  // One bar for each day from "from" to "to", whether the reply has figures for it or not.
  auto bars = RecordDates::bars(RecordPeriod::week, s);
  ASSERT_EQ(bars.size(), 7u);
  const char* labels[] = {"M", "T", "W", "T", "F", "S", "S"};
  for (size_t i = 0; i < 7; ++i) {
    // Ids count from 0 in a week or a month; in a year they are month numbers from 1.
    EXPECT_EQ(bars[i].id, static_cast<int64_t>(i));
    EXPECT_EQ(bars[i].label, labels[i]);
    EXPECT_EQ(bars[i].today, i == 2);
    EXPECT_EQ(bars[i].added.has_value(), i <= 2) << i;  // future days have no values
  }
  // A past day missing from the reply is a real zero, unlike a day still to come, which has no
  // value at all.
  EXPECT_EQ(bars[0].added, 0);
  EXPECT_EQ(bars[1].added, 40);  // the first of two equal keys
  EXPECT_EQ(bars[1].cut, 2);
  EXPECT_FALSE(bars[4].added);  // data after today is not shown
  // A range that ends before it begins gives no bars.
  EXPECT_TRUE(
      RecordDates::bars(RecordPeriod::week, stats({{"from", "2024-03-10"}, {"to", "2024-03-04"}}))
          .empty());
}

TEST_F(RecordCalendar, MonthAndYearBarsAndTheirBounds) {
  auto month = RecordDates::bars(
      RecordPeriod::month,
      stats({{"from", "2024-01-01"}, {"to", "2024-01-31"}, {"today", "2024-02-10"}}));
  ASSERT_EQ(month.size(), 31u);
  EXPECT_EQ(month.front().label, "1");
  EXPECT_EQ(month.back().label, "31");
  EXPECT_EQ(month.back().id, 30);
  // A range longer than the period is cut: at most 31 bars for a month, 7 for a week.
  RecordStats huge = stats({{"from", "1900-01-01"}, {"to", "2200-01-01"}, {"today", "2024-01-01"}});
  EXPECT_EQ(RecordDates::bars(RecordPeriod::month, huge).size(), 31u);
  EXPECT_EQ(RecordDates::bars(RecordPeriod::week, huge).size(), 7u);

  RecordStats year = stats({{"from", "2024-01-01"},
                            {"to", "2024-12-31"},
                            {"today", "2024-03-15"},
                            {"days", Json::array({{{"day", "2024-03-01"}, {"added", 5}},
                                                  {{"day", "2024-03-01"}, {"added", 7}},
                                                  {{"day", "2024-01-20"}, {"cut", 3}}})}});
  auto months = RecordDates::bars(RecordPeriod::year, year);
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months[0].id, 1);
  EXPECT_EQ(months[0].label, "Jan");
  // The day in January has no "added", which reads as 0; its cut still reaches the month's bar.
  EXPECT_EQ(months[0].cut, 3);
  // 5 + 7, where the week would keep only the first of two entries for one day.
  EXPECT_EQ(months[2].added, 12);  // duplicates all count in a month
  EXPECT_TRUE(months[2].today);
  EXPECT_FALSE(months[3].added);
  // With today in a later year every month is past: each has a value, and June is not marked,
  // because the year is compared as well as the month.
  year.today = "2025-06-01";
  for (const auto& bar : RecordDates::bars(RecordPeriod::year, year)) {
    EXPECT_TRUE(bar.added.has_value());
    EXPECT_FALSE(bar.today);
  }
  // Each day is held to what can be shown, so a month's sum of them stays exact.
  RecordStats big = stats({{"from", "2024-01-01"},
                           {"today", "2024-12-01"},
                           {"days", Json::array({{{"day", "2024-01-01"}, {"added", 9e18}},
                                                 {{"day", "2024-01-02"}, {"added", 9e18}}})}});
  // Each 9e18 fits into 64 bits but two of them do not. As both are held to kMaxCount when read,
  // the sum is twice that.
  EXPECT_EQ(RecordDates::bars(RecordPeriod::year, big)[0].added, 2 * RecordStats::kMaxCount);
}

TEST_F(RecordCalendar, RangeTextAndDaysSoFar) {
  // The second month is named only when it differs from the first, and the year only when it is
  // not today's.
  EXPECT_EQ(RecordDates::rangeText(
                RecordPeriod::week,
                stats({{"from", "2024-01-29"}, {"to", "2024-02-04"}, {"today", "2024-02-01"}})),
            "January 29 \u2013 February 4");
  EXPECT_EQ(RecordDates::rangeText(
                RecordPeriod::week,
                stats({{"from", "2024-03-04"}, {"to", "2024-03-10"}, {"today", "2024-03-06"}})),
            "March 4 \u2013 10");
  EXPECT_EQ(RecordDates::rangeText(
                RecordPeriod::week,
                stats({{"from", "2023-12-25"}, {"to", "2023-12-31"}, {"today", "2024-01-03"}})),
            "2023 \u00b7 December 25 \u2013 31");
  EXPECT_EQ(RecordDates::rangeText(
                RecordPeriod::month,
                stats({{"from", "2023-12-01"}, {"to", "2023-12-31"}, {"today", "2024-01-03"}})),
            "December 2023");
  // There is no "to" here: the year heading needs only "from".
  EXPECT_EQ(RecordDates::rangeText(RecordPeriod::year, stats({{"from", "2023-01-01"}})), "2023");

  // Counts the days of the period up to and including today, held between none and its full
  // length: 4, 5 and 6 March give 3.
  auto soFar = [](const char* today) {
    return RecordDates::daysSoFar(
        stats({{"from", "2024-03-04"}, {"to", "2024-03-10"}, {"today", today}}));
  };
  EXPECT_EQ(soFar("2024-04-01"), 7);
  EXPECT_EQ(soFar("2024-03-06"), 3);
  EXPECT_EQ(soFar("2024-03-01"), 0);
}

TEST_F(RecordCalendar, NiceTimeAndZoneNames) {
  // Rounds up to the next round figure and leaves one that is already round: 100 stays, 101 goes
  // to 250. Zero and below give 100, so an empty chart still has a scale. The largest integer
  // comes back as it is, since no round figure above it would fit.
  const std::pair<int64_t, int64_t> nice[] = {
      {-5, 100},        {0, 100},
      {100, 100},       {101, 250},
      {50000, 50000},   {50001, 100000},
      {120000, 150000}, {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()}};
  for (auto [n, want] : nice) EXPECT_EQ(RecordDates::nice(n), want) << n;

  EXPECT_EQ(RecordDates::time(29), "0 min");
  EXPECT_EQ(RecordDates::time(30), "1 min");
  // 3570 seconds are 59.5 minutes. Rounding to 60 comes before the split into hours, or this would
  // read "0 h 60 min".
  EXPECT_EQ(RecordDates::time(3570), "1 h 0 min");
  EXPECT_EQ(RecordDates::time(5400), "1 h 30 min");
  EXPECT_EQ(RecordDates::time(3600 * 1234), "1,234 h 0 min");
  // Only asks for some text: rounding the largest count must not run past the end of the integer
  // range.
  EXPECT_FALSE(RecordDates::time(std::numeric_limits<int64_t>::max()).empty());

  // An identifier without a known name is shown as it is.
  EXPECT_EQ(RecordDates::zoneName("Nowhere/Atlantis"), "Nowhere/Atlantis");
  EXPECT_EQ(RecordDates::zoneName("Europe/Berlin"), "Central European Time");
}

// The label is one more than the id, as with the days of a month.
Bar bar(int64_t id, std::optional<int64_t> added, std::optional<int64_t> cut, bool today = false) {
  return Bar{id, std::to_string(id + 1), added, cut, today, ""};
}

TEST_F(RecordCalendar, ChartAxisBarsAndLabels) {
  std::vector<Bar> week;
  // Values of 0, 20, 40, 60 and 80, then two days still to come.
  for (int i = 0; i < 7; ++i)
    week.push_back(bar(i, i < 5 ? std::optional<int64_t>(i * 20) : std::nullopt, 0));
  EXPECT_EQ(chartTop(week), 100);  // largest 80
  ChartMetrics m;
  // 64 for the axis and 700 for the bars, so each of seven slots is 100 wide.
  m.width = 64 + 700;
  ChartLayout chart = layoutChart(week, m);
  ASSERT_EQ(chart.slots.size(), 7u);
  EXPECT_EQ(chart.axis[0].text, "100");
  EXPECT_EQ(chart.axis[1].text, "100");
  EXPECT_DOUBLE_EQ(chart.slots[1].width, 100);
  EXPECT_DOUBLE_EQ(chart.slots[1].written->width, 56);
  const double half = chart.zeroY - chart.plotTop;
  // 80 of a top of 100 fills 0.8 of the space above the zero line.
  EXPECT_DOUBLE_EQ(chart.slots[4].written->height, 0.8 * half);
  EXPECT_FALSE(chart.slots[0].written);                          // nothing written
  EXPECT_FALSE(chart.slots[6].written);                          // future
  for (const auto& slot : chart.slots) EXPECT_TRUE(slot.label);  // few bars: all labelled
  // 150 past the axis falls in the second slot; at 10 the pointer is still over the axis.
  EXPECT_EQ(chart.slotAt(64 + 150), 1u);
  EXPECT_FALSE(chart.slotAt(10));

  std::vector<Bar> month;
  for (int i = 0; i < 31; ++i) month.push_back(bar(i, 120, i == 3 ? 350 : 0, i == 11));
  // The largest figure is the cut of 350, not the 120 written, so cuts count toward the top as
  // well.
  EXPECT_EQ(chartTop(month), 500);
  chart = layoutChart(month, m);
  std::vector<int64_t> labelled;
  for (const auto& slot : chart.slots)
    if (slot.label) labelled.push_back(month[slot.bar].id);
  // Ids count from 0, so these are day 1, every fifth day and the 12th, which is labelled because
  // it is today.
  EXPECT_EQ(labelled, (std::vector<int64_t>{0, 4, 9, 11, 14, 19, 24, 29}));
  EXPECT_TRUE(chart.slots[11].today);
  EXPECT_GT(chart.slots[3].cut->height, chart.slots[3].written->height);
}

TEST(RecordStrip, MiniBarHeights) {
  std::vector<Bar> week = {bar(0, 1000, 0), bar(1, 10, 0), bar(2, 0, 50),
                           bar(3, std::nullopt, std::nullopt)};
  // The largest bar is 22 high. 10 of 1000 would come to 0.22 and is raised to 3 so that it can be
  // seen; a day with nothing written gets 2, whether it only has cuts or is still to come.
  EXPECT_EQ(stripHeights(week), (std::vector<double>{22, 3, 2, 2}));
  EXPECT_EQ(stripHeights({bar(0, 1, 0)}), (std::vector<double>{22}));
}

}  // namespace
}  // namespace tvn
