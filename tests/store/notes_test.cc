// Notes of the log: writes with field clocks and their outbox rows, and the newest list.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tvn::testing {
namespace {

// Writes notes through the store and checks the stored row, the queued changes and the list of
// newest notes. A write carries only the fields it sets, and each of them gets its own clock and
// outbox row. The time argument creates a note that does not exist yet; without it, only an
// existing note can be changed. The row and its queue entries are written together or not at all.
class NotesTest : public StoreTest {
 protected:
  std::string queued(const std::string& field) {
    auto rows = raw().column(
        "SELECT value || '|' || IFNULL(text, 'NULL') || '|' || clock FROM "
        "note_outbox WHERE uid = 'n' AND field = '" +
        field + "'");
    return rows.empty() ? "none" : rows.front();
  }
};

TEST_F(NotesTest, AddingStampsTimeAndZoneOnce) {
  // The stored zone is the name in TZ, so the test sets a known one and removes it at the end for
  // the tests that follow.
  setenv("TZ", "Europe/Lisbon", 1);
  ASSERT_TRUE(store().writeNote("n", {.body = "first"}, 10, 1000));
  EXPECT_EQ(raw().value("SELECT at || ' ' || tz FROM notes"), "1000 Europe/Lisbon");
  // The note already exists, so the later time 2000 is ignored and only the body changes.
  ASSERT_TRUE(store().writeNote("n", {.body = "again"}, 11, 2000));
  EXPECT_EQ(raw().value("SELECT at || ' ' || body FROM notes"), "1000 again");
  unsetenv("TZ");
}

TEST_F(NotesTest, FieldsTakeRaisedClocksAndQueueTheirValues) {
  ASSERT_TRUE(store().writeNote("n", {.body = "b"}, 1, 5));
  // Only the body now has a clock above the coming 50, so it alone is raised, to 101, while the
  // other fields take 50.
  raw().exec("UPDATE notes SET body_clock = 100");
  ASSERT_TRUE(store().writeNote(
      "n", {.body = "later", .decision = false, .reversed = true, .line = "thread", .done = true},
      50, std::nullopt));
  EXPECT_EQ(queued("body"), "0|later|101");
  EXPECT_EQ(queued("line"), "0|thread|50");
  EXPECT_EQ(queued("decision"), "0|NULL|50");  // false is written, not skipped
  EXPECT_EQ(queued("reversed"), "1|NULL|50");
  EXPECT_EQ(queued("done"), "1|NULL|50");
  EXPECT_EQ(queued("deleted"), "none");
  EXPECT_EQ(store().notes(10),
            (std::vector<NoteRow>{{"n", "later", false, true, 5, "thread", true}}));
}

TEST_F(NotesTest, DeletingBlanksTheBodyWithoutTouchingItsClock) {
  ASSERT_TRUE(store().writeNote("n", {.body = "secret"}, 10, 5));
  ASSERT_TRUE(store().writeNote("n", {.deleted = true}, 20, std::nullopt));
  // The body is empty but keeps clock 10, since deleting is a change of the deleted field only.
  EXPECT_EQ(raw().value("SELECT body || '|' || body_clock || '|' || deleted FROM notes"), "|10|1");
  EXPECT_EQ(queued("deleted"), "1|NULL|20");
  EXPECT_EQ(queued("body"), "0|secret|10");  // the earlier body change stays queued
  EXPECT_TRUE(store().notes(10).empty());

  ASSERT_TRUE(store().writeNote("n", {.deleted = false}, 30, std::nullopt));
  EXPECT_EQ(queued("deleted"), "0|NULL|30");
  EXPECT_EQ(store().notes(10).size(), 1u);
}

TEST_F(NotesTest, WriteWithoutRowOrTimeDoesNothing) {
  // Reported as success: without a time there is no note to create, and nothing is queued for it
  // either.
  ASSERT_TRUE(store().writeNote("ghost", {.body = "x"}, 1, std::nullopt));
  EXPECT_EQ(
      raw().integer("SELECT (SELECT COUNT(*) FROM notes) + (SELECT COUNT(*) FROM note_outbox)"), 0);
  EXPECT_FALSE(store().writeNote("", {.body = "x"}, 1, 5));
}

TEST_F(NotesTest, AFailedWriteLeavesNoHalfNote) {
  // The queue refuses the change: the new row and its body must not stay behind.
  raw().exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON note_outbox BEGIN SELECT RAISE(ABORT, 'full'); "
      "END");
  EXPECT_FALSE(store().writeNote("n", {.body = "lost?", .decision = true}, 10, 5));
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM notes"), 0);

  raw().exec("DROP TRIGGER refuse");
  // Now the note exists beforehand, so the failure has to restore old values instead of removing a
  // new row.
  ASSERT_TRUE(store().writeNote("n", {.body = "kept"}, 10, 5));
  raw().exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON note_outbox BEGIN SELECT RAISE(ABORT, 'full'); "
      "END");
  EXPECT_FALSE(store().writeNote("n", {.body = "changed", .done = true}, 20, std::nullopt));
  EXPECT_EQ(raw().value("SELECT body || '|' || done || '|' || body_clock FROM notes"), "kept|0|10");
}

TEST_F(NotesTest, NewestFirstWithUidBreakingTiesAndALimit) {
  // The first pair is written out so that the compiler can deduce the type of the rest. "a" and
  // "c" tie at 5 and the larger uid comes first; "d" falls outside the limit of three.
  for (auto [uid, at] : {std::pair{"a", 5}, {"b", 9}, {"c", 5}, {"d", 1}}) {
    ASSERT_TRUE(store().writeNote(uid, {.body = uid}, 1, at));
  }
  auto notes = store().notes(3);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].uid, "b");
  EXPECT_EQ(notes[1].uid, "c");
  EXPECT_EQ(notes[2].uid, "a");
}

}  // namespace
}  // namespace tvn::testing
