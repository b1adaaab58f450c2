// Grouped writes: a group's statements reach the file together or not at all.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tvn::testing {
namespace {

class GroupedTest : public StoreTest {
 protected:
  std::string deletedClock(const std::string& uid) {
    return raw().value("SELECT deleted_clock FROM docs WHERE uid = '" + uid + "'");
  }
};

TEST_F(GroupedTest, AFailureOrARefusalUndoesEveryStatementOfTheGroup) {
  save("aaaaaaaaaaa2", "A", "one");
  save("bbbbbbbbbbb2", "B", "two");
  // The second statement is refused (an unknown field), so the first must not stay.
  EXPECT_FALSE(store().grouped([&] {
    return store().setMeta("aaaaaaaaaaa2", "deleted", true, 5) &&
           store().setMeta("bbbbbbbbbbb2", "colour", true, 6);
  }));
  EXPECT_EQ(deletedClock("aaaaaaaaaaa2"), "0");
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM meta_outbox"), 0);

  // A group that holds another: the inner one's changes go with the outer one's fate.
  EXPECT_FALSE(store().grouped([&] {
    EXPECT_TRUE(
        store().grouped([&] { return store().setMeta("aaaaaaaaaaa2", "pinned", true, 7); }));
    return false;
  }));
  EXPECT_EQ(raw().value("SELECT starred FROM docs WHERE uid = 'aaaaaaaaaaa2'"), "0");

  EXPECT_TRUE(store().grouped([&] {
    return store().setMeta("aaaaaaaaaaa2", "deleted", true, 8) &&
           store().setMeta("bbbbbbbbbbb2", "deleted", true, 9);
  }));
  EXPECT_NE(deletedClock("aaaaaaaaaaa2"), "0");
  EXPECT_NE(deletedClock("bbbbbbbbbbb2"), "0");
  // The store goes on writing after a group, in and out of groups.
  EXPECT_TRUE(store().setKv("k", "v"));
}

TEST_F(GroupedTest, AGroupThatCannotCommitLeavesNothingBehind) {
  save("aaaaaaaaaaa2", "A", "one");
  // Another connection reads from the file; in WAL mode that does not block the commit, so
  // it takes the write lock instead, as another program could.
  sqlite3_busy_timeout(raw().get(), 0);
  EXPECT_FALSE(store().grouped([&] {
    raw().exec("BEGIN IMMEDIATE");  // after the group's savepoint, before its first write
    return store().setMeta("aaaaaaaaaaa2", "deleted", true, 5);
  }));
  raw().exec("ROLLBACK");
  EXPECT_EQ(deletedClock("aaaaaaaaaaa2"), "0");
  EXPECT_TRUE(store().grouped([&] { return store().setMeta("aaaaaaaaaaa2", "deleted", true, 6); }));
  EXPECT_NE(deletedClock("aaaaaaaaaaa2"), "0");
}

}  // namespace
}  // namespace tvn::testing
