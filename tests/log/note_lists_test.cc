// The functions derived from notes: tags, paragraphs, thread names, the tag index, off
// notes, threads and the day a note falls on in the account's time zone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "notes_fixture.h"

namespace tvn::testing {
namespace {

using Strings = std::vector<std::string>;

NoteRow note(char letter, int64_t at, std::string body, char line = 0, bool done = false) {
  return {uid(letter), std::move(body), false, false, at, line ? uid(line) : "", done};
}

TEST(NoteText, TagsOfATextInOrderOfFirstAppearance) {
  struct Case {
    std::string text;
    Strings tags;
  };
  const std::vector<Case> cases = {
      {"#Plan and #plan#, #计划，done", {"plan", "计划"}},
      {"#a#b", {"a"}},
      {"##x", {"x"}},
      {"a#b", {"b"}},
      {"#one.two", {"one"}},
      {"# x, a lone #, or a text ending in #", {}},
      {"#Été #ÉTÉ #день3 #٣٤", {"été", "день3", "٣٤"}},
      {"#tab\there #nbsp\u00a0x #quote\u201cx #ideo\u3000y", {"tab", "nbsp", "quote", "ideo"}},
      {"#a\u00b7b #c\u2026 #(d) #【e】 #f'g", {"a", "c", "f"}},
  };
  for (const auto& c : cases) EXPECT_EQ(NotesLog::noteTags(c.text), c.tags) << c.text;
}

TEST(NoteText, ParagraphsSplitAtBlankLines) {
  struct Case {
    std::string text;
    Strings paragraphs;
  };
  const std::vector<Case> cases = {
      {"a\n\nb", {"a", "b"}},
      {"a\n \t\n\nb", {"a", "b"}},
      {"a\nb", {"a\nb"}},
      {"\n\na ", {"", "a "}},
      {"a\n\n", {"a", ""}},
      {std::string("a\0b", 3), {"a", "b"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(NotesLog::noteParagraphs(c.text), c.paragraphs) << c.text;
}

TEST(NoteText, NamesPlainTextAndTrimming) {
  EXPECT_EQ(NotesLog::matterName("  Trip plans\nmore text"), "Trip plans");
  EXPECT_EQ(NotesLog::matterName("\t\u3000Name\u00a0 "), "Name");
  EXPECT_EQ(NotesLog::matterName("\nsecond line"), "");
  EXPECT_EQ(NotesLog::plainText("Plan #Work#  and  #home  "), "Plan Work and home");
  EXPECT_EQ(NotesLog::plainText("\u3000#计划\u3000"), "计划");
  EXPECT_EQ(NotesLog::wordCount("a  b\u3000c\nd"), 4);
}

TEST(NoteLists, TagIndexCountsEachNoteOnceAndKeepsTheFirstSpelling) {
  const std::vector<NoteRow> notes = {
      note('c', 300, "#idea again #idea #zeta"), note('b', 200, "#Alpha #beta"),
      note('a', 100, "#Idea first #beta"),
      note('d', 100, "#alpha #Zeta"),  // same time as a, after it in the given order
  };
  // d is older than b, so its spelling of alpha is the label.
  EXPECT_EQ(
      NotesLog::noteTagIndex(notes),
      (std::vector<TagCount>{
          {"alpha", "alpha", 2}, {"beta", "beta", 2}, {"idea", "Idea", 2}, {"zeta", "Zeta", 2}}));
  const std::vector<NoteRow> skewed = {note('a', 1, "#b #b"), note('b', 2, "#z"),
                                       note('c', 3, "#Z #a")};
  EXPECT_EQ(NotesLog::noteTagIndex(skewed),
            (std::vector<TagCount>{{"z", "z", 2}, {"a", "a", 1}, {"b", "b", 1}}));
}

TEST(NoteLists, OffNotesAndThreads) {
  const std::vector<NoteRow> notes = {
      note('a', 100, "  Trip plans\nmore", 0, true),  // a finished thread
      note('b', 200, "reply", 'a'),
      note('c', 300, "done reply", 'e', true),
      note('d', 250, "open reply", 'e'),
      note('e', 50, "open thread"),
      note('f', 400, "alone"),
      note('g', 20, "reply of a missing first", 'x'),
      note('h', 10, "Oldest reply\nof it", 'x'),
  };
  EXPECT_EQ(NotesLog::offNotes(notes), (std::set<std::string>{uid('a'), uid('b'), uid('c')}));
  auto threads = NotesLog::matters(notes);
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads.at(uid('a')).name, "Trip plans");
  EXPECT_EQ(threads.at(uid('e')).name, "open thread");
  EXPECT_EQ(threads.at(uid('x')).name, "Oldest reply");  // named after its oldest note
  Strings order;
  for (const auto& n : threads.at(uid('e')).notes) order.push_back(n.uid);
  EXPECT_EQ(order, (Strings{uid('e'), uid('d'), uid('c')}));
  EXPECT_FALSE(threads.contains(uid('f')));

  // A thread whose first note was deleted: its replies still form it, named by the oldest.
  std::vector<NoteRow> without(notes.begin() + 1, notes.end());
  auto rest = NotesLog::matters(without);
  EXPECT_FALSE(rest.contains(uid('a')));  // one reply alone is no thread
  EXPECT_EQ(NotesLog::offNotes(without), (std::set<std::string>{uid('c')}));
  // Equal times order by uid.
  auto tied =
      NotesLog::matters({note('k', 5, "k", 'j'), note('j', 5, "first"), note('i', 5, "i", 'j')});
  Strings tiedOrder;
  for (const auto& n : tied.at(uid('j')).notes) tiedOrder.push_back(n.uid.substr(0, 1));
  EXPECT_EQ(tiedOrder, (Strings{"i", "j", "k"}));
}

class LogCalendar : public NotesFixture {};

TEST_F(LogCalendar, DaysFollowTheAccountZoneNotTheMachines) {
  const char* before = std::getenv("TZ");
  setenv("TZ", "America/New_York", 1);
  // 2024-03-09 23:30 in New York is 2024-03-10 13:30 in Tokyo; 15:10 UTC the same day.
  constexpr int64_t lateEvening = 1710045000000;
  constexpr int64_t nextMorning = lateEvening + 9 * 3600 * 1000;  // 2024-03-10 08:30 NY
  m.sync.accountZone = std::string("Asia/Tokyo");
  EXPECT_EQ(m.log.logDay(lateEvening), 20240310);
  EXPECT_EQ(m.log.logDay(nextMorning), 20240310);  // the same day in Tokyo
  m.sync.accountZone = std::string("Not/AZone");
  EXPECT_EQ(m.log.logDay(lateEvening), 20240309);  // the machine's zone
  EXPECT_EQ(m.log.logDay(nextMorning), 20240310);
  m.sync.accountZone = std::nullopt;
  EXPECT_EQ(m.log.logDay(lateEvening), 20240309);
  if (before)
    setenv("TZ", before, 1);
  else
    unsetenv("TZ");
}

}  // namespace
}  // namespace tvn::testing
