// The log page's rules without a display: the notes it lists for its filters, its chips,
// Escape, the pick state of rows, day headings, the note menu and the row spacing.
#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "log/log_page.h"
#include "model/l10n.h"
#include "notes_fixture.h"

namespace tvn::testing {
namespace {

// Without a line letter the note starts its own thread and its line is empty; otherwise the line
// holds the uid of the thread's first note.
NoteRow note(char letter, int64_t at, std::string body, char line = 0, bool done = false,
             bool decision = false, bool reversed = false) {
  return {uid(letter), std::move(body), decision, reversed, at, line ? uid(line) : "", done};
}

// Gives the first character of each uid in list order, so one string such as "gea" checks both
// which notes are shown and their order.
std::string letters(const std::vector<NoteRow>& list) {
  std::string out;
  for (const auto& n : list) out += n.uid.front();
  return out;
}

// Newest first, as the model loads them: f is a done reply of e's thread, d a done note,
// c finished through its done first note b.
const std::vector<NoteRow> kNotes = {
    note('g', 700, "Plan the #Trip and #budget"),
    note('f', 600, "a reply, done", 'e', true),
    note('e', 500, "Thread start #trip"),
    note('d', 400, "Decided: TRAIN not plane", 0, true, true),
    note('c', 300, "in a finished #trip thread", 'b'),
    note('b', 200, "finished first note", 0, true),
    note('a', 100, "A reversed choice #budget", 0, false, true, true),
};

// With no filter, f, d and b are hidden because they are done, and c because its first note b is
// done, which leaves g, e and a.
TEST(LogFilter, ShownNotesForEachFilter) {
  struct Case {
    const char* name;
    LogFilter filter;
    std::string shown;
    bool filtering;
  };
  // The filter's values are only done, only decisions, the tags and the query. Any active filter
  // brings the off notes back into reach: the tag "trip" lists c, and the query "PLAN" finds
  // "Plan" in g and "plane" in d.
  const Case cases[] = {
      {"no filter hides off notes", {}, "gea", false},
      {"a query of spaces and tabs is none", {false, false, {}, " \t "}, "gea", false},
      {"done lists every off note", {true, false, {}, ""}, "fdcb", true},
      {"decisions include reversed and done ones", {false, true, {}, ""}, "da", true},
      {"a tag lists off notes that carry it", {false, false, {"trip"}, ""}, "gec", true},
      {"two tags need both", {false, false, {"trip", "budget"}, ""}, "g", true},
      {"query matches regardless of case", {false, false, {}, "  train "}, "d", true},
      {"upper-case query, lower-case text", {false, false, {}, "PLAN"}, "gd", true},
      {"plain substring, no patterns", {false, false, {}, "a.*"}, "", true},
      {"filters combine", {true, true, {}, "decided"}, "d", true},
      {"done and tag", {true, false, {"trip"}, ""}, "c", true},
      {"a tag no note carries", {false, false, {"gone"}, ""}, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.filter.filtering(), c.filtering);
    EXPECT_EQ(letters(c.filter.shown(kNotes)), c.shown);
  }
}

TEST(LogPageState, EscapeEndsOneModeAtATime) {
  // Every mode is on at once, so each escape() shows which one ends next: the pick, then the
  // chosen notes, then the search with its query. It returns false once none of these is left.
  LogPageState s;
  s.searching = true;
  s.filter.query = "x";
  s.filter.onlyDone = true;
  s.chosen = {uid('a'), uid('b')};
  s.pickFor = uid('c');
  EXPECT_TRUE(s.escape());
  EXPECT_FALSE(s.pickFor);
  EXPECT_EQ(s.chosen.size(), 2u);
  EXPECT_TRUE(s.escape());
  EXPECT_TRUE(s.chosen.empty());
  EXPECT_TRUE(s.searching);
  EXPECT_TRUE(s.escape());
  EXPECT_FALSE(s.searching);
  EXPECT_EQ(s.filter.query, "");
  EXPECT_TRUE(s.filter.onlyDone) << "closing search keeps the other filters";
  EXPECT_FALSE(s.escape());
}

TEST(LogPageState, WritingTogglesAndTags) {
  LogPageState s;
  // Writing needs both an open composer and text that is more than white space.
  s.text = " \n\t";
  s.composing = true;
  EXPECT_FALSE(s.writing());
  s.text = " x";
  EXPECT_TRUE(s.writing());
  s.composing = false;
  EXPECT_FALSE(s.writing());

  s.toggle(uid('a'));
  s.toggle(uid('b'));
  // The second toggle of a takes it out again, so only b stays chosen.
  s.toggle(uid('a'));
  EXPECT_EQ(s.chosen, std::set<std::string>{uid('b')});

  s.addTag("plan");
  s.addTag("trip");
  // Adding a tag that is already there neither repeats nor moves it. switchTag below removes a tag
  // that is present and appends one that is not.
  s.addTag("plan");
  EXPECT_EQ(s.filter.tags, (std::vector<std::string>{"plan", "trip"}));
  s.switchTag("plan");
  s.switchTag("home");
  EXPECT_EQ(s.filter.tags, (std::vector<std::string>{"trip", "home"}));
}

TEST(LogPageState, ChipsInSearchModeAndOutside) {
  L10n::use("en");
  const auto index = NotesLog::noteTagIndex(kNotes);
  using K = LogChip::Kind;
  LogPageState s;
  EXPECT_TRUE(s.chips(kNotes, index).empty());

  // Search: an inventory with counts, nothing removable.
  s.searching = true;
  s.filter.tags = {"budget"};
  auto chips = s.chips(kNotes, index);
  // Done counts every off note, so c is in it through its first note: f, d, c and b make 4. The
  // decisions are d and a; "trip" is on g, e and c, "budget" on g and a. Only the tag in the
  // filter shows as on.
  const std::vector<LogChip> inventory = {
      {K::done, "", t("log.done"), 4, false, false},
      {K::decision, "", t("log.decision"), 2, false, false},
      {K::tag, "trip", "#trip", 3, false, false},
      {K::tag, "budget", "#budget", 2, true, false},
  };
  EXPECT_EQ(chips, inventory);

  // Outside search: only the filters that are on, removable, without counts; a tag no
  // note carries shows its key.
  s.searching = false;
  s.filter.onlyDecisions = true;
  s.filter.tags = {"gone", "trip"};
  // The tags keep the order in which the filter holds them, after the decision chip.
  const std::vector<LogChip> on = {
      {K::decision, "", t("log.decision"), std::nullopt, true, true},
      {K::tag, "gone", "#gone", std::nullopt, true, true},
      {K::tag, "trip", "#trip", std::nullopt, true, true},
  };
  EXPECT_EQ(s.chips(kNotes, index), on);

  // Searching a log without off notes: no done chip; decisions counted 0.
  const std::vector<NoteRow> plain = {note('a', 1, "text")};
  LogPageState bare;
  bare.searching = true;
  EXPECT_EQ(bare.chips(plain, {}),
            (std::vector<LogChip>{{K::decision, "", t("log.decision"), 0, false, false}}));
  L10n::reset();
}

TEST(PickState, OwnThreadAndLaterThreadsAreDim) {
  // Thread t began at 200 (t, u); p stands alone at 200; q alone at 100; s alone at 300.
  const std::vector<NoteRow> list = {note('s', 300, "s"), note('u', 250, "u", 't'),
                                     note('t', 200, "t"), note('p', 200, "p"), note('q', 100, "q")};
  const auto threads = NotesLog::matters(list);
  const NoteRow& picked = list[3];  // p
  auto state = [&](size_t i) { return pickState(list[i], &picked, threads); };
  EXPECT_EQ(pickState(list[0], nullptr, threads), NotePick::none);
  EXPECT_EQ(state(3), NotePick::dim) << "the picked note itself";
  EXPECT_EQ(state(0), NotePick::dim) << "began after the picked note";
  // What counts is when the thread began, not the note: u was written at 250, after p, but its
  // thread t began at 200, the same time as p.
  EXPECT_EQ(state(1), NotePick::pickable) << "a thread begun the same millisecond";
  EXPECT_EQ(state(2), NotePick::pickable);
  EXPECT_EQ(state(4), NotePick::pickable);
  // Picking a reply: its whole thread is dim.
  EXPECT_EQ(pickState(list[2], &list[1], threads), NotePick::dim);
}

TEST(NewDays, FollowTheCalendarsZone) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the time zone passed to it, so the zone is not deleted here.
  std::unique_ptr<icu::Calendar> tokyo(icu::Calendar::createInstance(
      icu::TimeZone::createTimeZone("Asia/Tokyo"), icu::Locale::getRoot(), status));
  ASSERT_TRUE(U_SUCCESS(status));
  // 2024-03-01 23:30 UTC and 2024-03-02 00:30 UTC both fall on 2 March in Tokyo; 15:30 UTC
  // on 2 March is already 3 March there.
  const int64_t a = 1709335800000, b = a + 3600000, c = b + 15 * 3600000;
  const std::vector<NoteRow> list = {note('c', c, ""), note('b', b, ""), note('a', a, "")};
  // The list is newest first and each note is compared with the one above it. The first always
  // opens a day; b falls on 2 March after c on the 3rd; a shares b's day. By UTC dates the last
  // value would be true.
  EXPECT_EQ(newDays(list, *tokyo), (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(newDays({}, *tokyo).empty());
}

TEST(NewDays, HeadingsShowTheYearOnlyForOtherYears) {
  L10n::use("en");
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> tokyo(icu::Calendar::createInstance(
      icu::TimeZone::createTimeZone("Asia/Tokyo"), icu::Locale::getRoot(), status));
  const int64_t newYearUtc = 1704067200000 - 3600000;  // 2023-12-31 23:00 UTC: 2024 in Tokyo
  // The last argument is the present moment. In Tokyo the note falls on 1 January 2024 and the
  // present on the 2nd, so the year is left out; by UTC the note would still be in 2023.
  EXPECT_EQ(dayHeading(newYearUtc, *tokyo, newYearUtc + 86400000), "Mon, Jan 1");
  // A day earlier is 31 December 2023 in Tokyo while the present is already in 2024, so the year
  // is shown.
  EXPECT_EQ(dayHeading(newYearUtc - 86400000, *tokyo, newYearUtc), "Sun, Dec 31, 2023");
  L10n::reset();
}

TEST(NoteMenu, EntriesFollowTheNoteAndThePage) {
  const std::vector<NoteRow> list = {note('r', 300, "reply", 'f'), note('f', 200, "first"),
                                     note('s', 100, "alone", 0, false, true)};
  const auto threads = NotesLog::matters(list);
  using Keys = std::vector<std::string>;
  // An empty key separates two groups of entries. Note f has a reply, so the done entry is for the
  // whole thread; the reply r below gets the entry for a single note, and "log.take_out" in place
  // of "log.put_in".
  EXPECT_EQ(noteMenu(list[1], false, false, threads, 3),
            (Keys{"log.done_thread", "", "log.add_to", "log.put_in", "", "log.mark_decision", "",
                  "log.select", "log.copy", "", "log.delete"}));
  EXPECT_EQ(noteMenu(list[0], false, false, threads, 3),
            (Keys{"log.done_mark", "", "log.add_to", "log.take_out", "", "log.mark_decision", "",
                  "log.select", "log.copy", "", "log.delete"}));
  // The first flag says the note is off, which turns the done entry into a way back. Only a
  // decision gets the entry to reverse it, and a reversed one gets restore instead.
  EXPECT_EQ(noteMenu(list[2], true, false, threads, 3),
            (Keys{"log.back_to_log", "", "log.add_to", "log.put_in", "", "log.unmark_decision",
                  "log.reverse", "", "log.select", "log.copy", "", "log.delete"}));
  NoteRow reversed = list[2];
  reversed.reversed = true;
  EXPECT_EQ(noteMenu(reversed, false, false, {}, 1),
            (Keys{"log.done_mark", "", "log.add_to", "", "log.unmark_decision", "log.restore", "",
                  "log.select", "log.copy", "", "log.delete"}))
      << "a note alone in a log of one offers no thread move";
  // The group with the add and put entries is empty here but both its separators stay, hence two
  // empty keys in a row.
  EXPECT_EQ(
      noteMenu(list[1], false, true, threads, 3),
      (Keys{"log.done_thread", "", "", "log.mark_decision", "", "log.copy", "", "log.delete"}))
      << "the thread view offers no add, put or select";
}

TEST(TagLinks, CoverEachTagAndOpenItsLowerCasedKey) {
  // Once with a number sign in front, once between two: the second link is a byte longer.
  EXPECT_EQ(tagLinks("Ship #Plan or #plan# now"),
            (std::vector<TagLink>{{5, 10, "tvn-tag://plan"}, {14, 20, "tvn-tag://plan"}}));
  // The first letter and the space take three bytes, so the tag starts at 3; its two accented
  // letters take two bytes each, which puts the end at 9. The key is lower-cased before it is
  // escaped.
  EXPECT_EQ(tagLinks("é #Été"), (std::vector<TagLink>{{3, 9, "tvn-tag://%C3%A9t%C3%A9"}}));
  // The slash is escaped, since a bare one would end the tag when the link is read back; the
  // question mark is not part of the tag.
  EXPECT_EQ(tagLinks("#a/b+c?"), (std::vector<TagLink>{{0, 6, "tvn-tag://a%2Fb+c"}}));
  EXPECT_TRUE(tagLinks("no tags # here").empty());

  struct Case {
    std::string url;
    std::optional<std::string> tag;
  };
  // Anything from a slash on is dropped, the scheme must match in lower case, and a link with the
  // scheme alone gives an empty tag, which is not the same as none.
  const Case cases[] = {
      {"tvn-tag://plan", "plan"},
      {"tvn-tag://%C3%A9t%C3%A9", "été"},
      {"tvn-tag://a%2Fb+c", "a/b+c"},
      {"tvn-tag://plan/more?x", "plan"},
      {"tvn-tag:", ""},
      {"TVN-TAG://plan", std::nullopt},
      {"https://example.com", std::nullopt},
      {"plan", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tagOfLink(c.url), c.tag) << c.url;
  // A round trip: each link that tagLinks makes must be one that tagOfLink accepts, also for
  // accented and Chinese tags.
  for (const auto& link : tagLinks("#Été #a/b+c #计划")) {
    SCOPED_TRACE(link.url);
    EXPECT_TRUE(tagOfLink(link.url));
  }
}

TEST(NoteSpacing, FollowsTheFaceAndRoundsHalvesUp) {
  // The first three values grow with the size given, while the last is 8 for both sizes.
  EXPECT_EQ(NoteSpacing::of(23), (NoteSpacing{20, 31, 24, 8}));
  EXPECT_EQ(NoteSpacing::of(20), (NoteSpacing{18, 28, 22, 8}));
}

}  // namespace
}  // namespace tvn::testing
