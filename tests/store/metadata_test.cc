// Clocked local writes of draft metadata and folders, and the outbox rows they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace tvn::testing {
namespace {

// Drives the store's local writes to draft fields and folders, then checks with raw SQL what they
// left in the data tables and in the outbox. Every test starts with one saved draft, "a". The rule
// under test is that a write keeps its given clock only when that is newer than the clocks it
// competes with; otherwise it takes one more than the highest of them. Each field written leaves
// one outbox row with the clock that was really stored, and a later write of the same field
// replaces that row.
class MetadataTest : public StoreTest {
 protected:
  void SetUp() override { save("a", "A", "x"); }
  // Spells out a NULL text because joining anything with NULL in SQL gives NULL and would lose the
  // whole row. Looks at the first row only, so tests that care how many rows were queued count
  // them separately.
  std::string outbox(const std::string& table, const std::string& uid, const std::string& field) {
    auto rows = raw().column("SELECT value || '|' || IFNULL(text, 'NULL') || '|' || clock FROM " +
                             table + " WHERE uid = '" + uid + "' AND field = '" + field + "'");
    return rows.empty() ? "none" : rows.front();
  }
  // Takes any SQL expression over the columns of draft "a", so one call can compare a value
  // together with its clocks.
  std::string doc(const std::string& columns) {
    return raw().value("SELECT " + columns + " FROM docs WHERE uid = 'a'");
  }
};

TEST_F(MetadataTest, ClockRulesOfEachField) {
  struct Case {
    const char* name;
    const char* stored;  // clock columns before the write
    std::function<bool(Store&)> write;
    const char* expected;  // value and clock columns after
    const char* field;
    const char* queued;  // value|text|clock
  };
  // In the first case the write is given 40 while the pin has 10 and the rank 50. The highest is
  // 50, so the pin is stored at 51, and the ordering key follows it because the pin is now newer
  // than the rank.
  const Case cases[] = {
      {"pin above the rank clock", "pinned_clock = 10, pin_rank_clock = 50",
       [](Store& s) { return s.setMeta("a", "pinned", true, 40); },
       "starred || ',' || pinned_clock || ',' || pin_key", "pinned", "1|NULL|51"},
      {"rank above the pin clock", "pinned_clock = 60, pin_rank_clock = 5",
       [](Store& s) { return s.setRank("a", 777, 40); },
       "pin_rank || ',' || pin_rank_clock || ',' || pin_key", "pin_rank", "777|NULL|61"},
      {"given clock wins when newest", "pinned_clock = 1, pin_rank_clock = 2",
       [](Store& s) { return s.setMeta("a", "pinned", false, 900); },
       "starred || ',' || pinned_clock || ',' || pin_key", "pinned", "0|NULL|900"},
      {"archive against its own clock only", "archived_clock = 30, pinned_clock = 99",
       [](Store& s) { return s.setMeta("a", "archived", true, 7); },
       "archived || ',' || archived_clock", "archived", "1|NULL|31"},
      {"folder above the folder rank clock", "folder_clock = 3, folder_rank_clock = 20",
       [](Store& s) { return s.setFolder("a", "f1", 10); },
       "folder || ',' || folder_clock || ',' || folder_key", "folder", "0|f1|21"},
      {"no folder stores NULL", "folder = 'f1', folder_clock = 3",
       [](Store& s) { return s.setFolder("a", std::nullopt, 10); },
       "IFNULL(folder, 'NULL') || ',' || folder_clock", "folder", "0|NULL|10"},
      {"folder rank above the folder clock", "folder_clock = 70, folder_rank_clock = 20",
       [](Store& s) { return s.setFolderRank("a", -5, 10); },
       "folder_rank || ',' || folder_rank_clock || ',' || folder_key", "folder_rank", "-5|NULL|71"},
  };
  // Matched to the cases by position, so both lists must change together; a case's own "expected"
  // is only the expression to read. In "777,61,777" the rank was raised above pin clock 60 to 61,
  // and being newer it supplies the ordering key.
  const char* expectedValues[] = {"1,51,51",  "777,61,777", "0,900,900", "1,31",
                                  "f1,21,21", "NULL,10",    "-5,71,-5"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    // All cases share one draft, so values, clocks and queue go back to zero first; a clock raised
    // by one case would otherwise raise the next.
    raw().exec(
        "UPDATE docs SET starred = 0, pinned_clock = 0, pin_rank = 0, pin_rank_clock = 0, "
        "archived = 0, archived_clock = 0, folder = NULL, folder_clock = 0, folder_rank = 0, "
        "folder_rank_clock = 0; DELETE FROM meta_outbox;");
    raw().exec(std::string("UPDATE docs SET ") + c.stored);
    ASSERT_TRUE(c.write(store()));
    EXPECT_EQ(doc(c.expected), expectedValues[i]);
    EXPECT_EQ(outbox("meta_outbox", "a", c.field), c.queued);
    // Shows that writing one field does not also queue its partner, such as the rank beside the
    // pin.
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM meta_outbox"), 1);
  }
}

// The grouped form writes what one write per draft would: the same values and raised clocks
// (a clock at the very top stays there), and an outbox row also for a uid without a draft.
TEST_F(MetadataTest, ManyAtOnceWriteWhatOneByOneWould) {
  save("b", "B", "y");
  const std::vector<std::string> uids{"a", "b", "gone"};
  // Both parts are sorted, so the order of the writes cannot affect the comparison. The deletion
  // time counts only as set or not set, so the two runs need not store the same moment.
  auto state = [&] {
    auto docs = raw().column(
        "SELECT uid || ':' || starred || ',' || pinned_clock || ',' || archived || ',' || "
        "archived_clock || ',' || (deleted_at IS NULL) || ',' || deleted_clock FROM docs "
        "ORDER BY uid");
    auto queued = raw().column(
        "SELECT uid || ':' || field || ',' || value || ',' || clock FROM meta_outbox ORDER BY "
        "uid, field");
    docs.insert(docs.end(), queued.begin(), queued.end());
    return docs;
  };
  for (const char* field : {"pinned", "archived", "deleted"}) {
    for (bool value : {true, false}) {
      SCOPED_TRACE(std::string(field) + (value ? " on" : " off"));
      // Draft "a" covers both outcomes for the given clock 20: its pin goes to 51 (above 50) and
      // its archive to 31, while its deletion at 8 takes 20 as given. Draft "b" holds the largest
      // 64-bit integer, where adding one would overflow.
      auto reset = [&] {
        raw().exec(
            "UPDATE docs SET starred = 0, pinned_clock = 0, pin_rank_clock = 0, archived = 0, "
            "archived_clock = 0, deleted_at = NULL, deleted_clock = 0; DELETE FROM meta_outbox;"
            "UPDATE docs SET pinned_clock = 10, pin_rank_clock = 50, archived_clock = 30, "
            "deleted_clock = 8 WHERE uid = 'a';"
            "UPDATE docs SET pinned_clock = 9223372036854775807, archived_clock = "
            "9223372036854775807, deleted_clock = 9223372036854775807 WHERE uid = 'b'");
      };
      reset();
      for (const auto& uid : uids) ASSERT_TRUE(store().setMeta(uid, field, value, 20));
      const auto oneByOne = state();
      // The grouped write must start from the same clocks as the single ones, or it would raise
      // what they had already raised.
      reset();
      ASSERT_TRUE(store().setMetaMany(uids, field, value, 20));
      EXPECT_EQ(state(), oneByOne);
    }
  }
  // One empty uid makes the whole call fail, even beside a usable one.
  EXPECT_FALSE(store().setMetaMany({"a", ""}, "deleted", true, 5));
  EXPECT_FALSE(store().setMetaMany({"a"}, "colour", true, 5));
}

TEST_F(MetadataTest, TrashAndRestoreShareOneQueuedRow) {
  ASSERT_TRUE(store().setMeta("a", "deleted", true, 5));
  EXPECT_TRUE(store().rowFor("a")->deletedAt.has_value());
  EXPECT_EQ(outbox("meta_outbox", "a", "deleted"), "1|NULL|5");
  // The restore comes with the same clock 5 as the deletion, which is not newer, so it is stored
  // and queued at 6.
  ASSERT_TRUE(store().setMeta("a", "deleted", false, 5));
  EXPECT_FALSE(store().rowFor("a")->deletedAt.has_value());
  EXPECT_EQ(outbox("meta_outbox", "a", "deleted"), "0|NULL|6");
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM meta_outbox"), 1);
}

TEST_F(MetadataTest, PinThenRankThenPinAgain) {
  ASSERT_TRUE(store().setMeta("a", "pinned", true, 100));
  // Three writes with the same clock 100 still keep their order: the pin takes 100, the rank 101
  // and the second pin 102. The key is therefore first the rank 42, then the pin clock 102.
  ASSERT_TRUE(store().setRank("a", 42, 100));
  EXPECT_EQ(store().rowFor("a")->pinKey, 42);
  ASSERT_TRUE(store().setMeta("a", "pinned", true, 100));
  EXPECT_EQ(store().rowFor("a")->pinKey, 102);
}

TEST_F(MetadataTest, UnknownFieldAndEmptyUidChangeNothing) {
  DiagCapture log;
  // "starred" is the column behind the pin, but writes know the field as "pinned", so the column
  // name is refused like any unknown name.
  EXPECT_FALSE(store().setMeta("a", "starred", true, 5));
  EXPECT_FALSE(store().setMeta("a", "", true, 5));
  EXPECT_FALSE(store().setMeta("", "pinned", true, 5));
  EXPECT_FALSE(store().writeFolder("", "Name", std::nullopt, std::nullopt, std::nullopt, 5));
  EXPECT_TRUE(log.contains("[tvn] sqlite: refused an unknown metadata field"));
  EXPECT_EQ(store().rowFor("a")->deletedAt, std::nullopt);
  // Counts cannot be negative, so a sum of zero means that all three tables are empty.
  EXPECT_EQ(raw().integer("SELECT (SELECT COUNT(*) FROM meta_outbox) + (SELECT COUNT(*) FROM "
                          "folders) + (SELECT COUNT(*) FROM folder_outbox)"),
            0);
}

TEST_F(MetadataTest, WriteFolderCreatesAndQueuesEachGivenField) {
  // The optional arguments are name, sort key, deleted and manual, in that order. Those left out
  // queue nothing, hence two rows here.
  ASSERT_TRUE(store().writeFolder("f", "Ideas", 1000, std::nullopt, std::nullopt, 50));
  EXPECT_EQ(store().folders(), (std::vector<FolderRow>{{"f", "Ideas", 1000, false}}));
  EXPECT_EQ(outbox("folder_outbox", "f", "name"), "0|Ideas|50");
  EXPECT_EQ(outbox("folder_outbox", "f", "sort_key"), "1000|NULL|50");
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM folder_outbox"), 2);

  // Puts the name clock above the coming 60 and the manual clock below it, so the rename is raised
  // to 81 while the manual flag keeps 60.
  raw().exec("UPDATE folders SET name_clock = 80, manual_clock = 3");
  ASSERT_TRUE(store().writeFolder("f", "Plans", std::nullopt, std::nullopt, true, 60));
  ASSERT_TRUE(store().writeFolder("f", std::nullopt, std::nullopt, true, std::nullopt, 60));
  EXPECT_EQ(outbox("folder_outbox", "f", "name"), "0|Plans|81");
  EXPECT_EQ(outbox("folder_outbox", "f", "manual"), "1|NULL|60");
  EXPECT_EQ(outbox("folder_outbox", "f", "deleted"), "1|NULL|60");
  // Reads as name "Plans", manual 1, deleted 1 and name clock 81.
  EXPECT_EQ(raw().value("SELECT name || manual || deleted || name_clock FROM folders"),
            "Plans1181");
  // Deleting sets a flag: the row was still readable above, but the folder list leaves it out.
  EXPECT_TRUE(store().folders().empty());

  // Renaming a folder that has no row yet creates it first.
  ASSERT_TRUE(store().writeFolder("g", "New", std::nullopt, std::nullopt, std::nullopt, 1));
  // Sort key and deleted flag are both 0 when only a name was given.
  EXPECT_EQ(raw().value("SELECT sort_key || deleted FROM folders WHERE uid = 'g'"), "00");
}

}  // namespace
}  // namespace tvn::testing
