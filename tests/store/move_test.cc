// Moving signed-out drafts into an account's database: all of it, or nothing.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tvn::testing {
namespace {

// Moves drafts, folders and their queued changes from one database file to another and checks both
// sides afterwards. The inherited store is the source and a second store in its own file is the
// target; raw connections read the clocks and queues that the store's own calls do not show. A
// move answers with the number of source drafts, zero included, and with no value when it was
// refused or failed. After a failure both files must read as before, and the same move can be
// tried again.
class MoveTest : public StoreTest {
 protected:
  std::filesystem::path targetFile() const { return dir_.path() / "accounts" / "u1-host.sqlite"; }
  void SetUp() override { target_ = std::make_unique<Store>(targetFile()); }
  Store& target() { return *target_; }
  // Opened on first use, after SetUp has made the target store and with it the tables.
  Raw& targetRaw() {
    if (!targetRaw_) targetRaw_ = std::make_unique<Raw>(targetFile());
    return *targetRaw_;
  }
  // Fills the signed-out database as a session without an account would have.
  void fillSource() {
    // A failed ASSERT in this helper ends only the helper, not the test that called it.
    save("pinned", "Pinned", "p");
    save("trashed", "Trashed", "t");
    save("plain", "Plain", "x");
    // From here on four metadata changes are queued (pinned, pin_rank, deleted, folder) and three
    // folder changes (name, sort_key, manual). The tests count on these numbers.
    ASSERT_TRUE(store().setMeta("pinned", "pinned", true, 100));
    ASSERT_TRUE(store().setRank("pinned", 555, 100));
    ASSERT_TRUE(store().setMeta("trashed", "deleted", true, 100));
    ASSERT_TRUE(store().setFolder("plain", "f", 100));
    ASSERT_TRUE(store().writeFolder("f", "Folder", 10, std::nullopt, true, 100));
    ASSERT_TRUE(store().writeNote("note", {.body = "stays"}, 100, 1));
    ASSERT_TRUE(store().addPending("plain", "c", 1, Bytes{1}));
  }
  // Members are destroyed in reverse order and before the base class, so the raw connection closes
  // first, then the store, while the inherited folder still exists.
  std::unique_ptr<Store> target_;
  std::unique_ptr<Raw> targetRaw_;
};

TEST_F(MoveTest, DraftsFoldersAndQueuesMoveWithTheirClocks) {
  fillSource();
  // The draft in the trash is counted and moved like the others.
  EXPECT_EQ(store().moveDrafts(target()), 3);

  EXPECT_TRUE(store().list().empty());
  EXPECT_TRUE(store().folders().empty());
  EXPECT_EQ(raw().integer("SELECT (SELECT COUNT(*) FROM meta_outbox) + (SELECT COUNT(*) FROM "
                          "folder_outbox)"),
            0);
  EXPECT_EQ(store().notes(10).size(), 1u);  // notes stay with the signed-out database
  EXPECT_EQ(store().pendingList("plain").size(), 1u);

  auto rows = target().list();
  ASSERT_EQ(rows.size(), 3u);
  auto pinned = target().rowFor("pinned");
  EXPECT_TRUE(pinned->pinned);
  EXPECT_EQ(pinned->pinKey, 555);  // rank and both clocks came with the queued rows
  // The rank was written with the same clock as the pin and so was raised to 101 in the source;
  // the move keeps that value and does not stamp a new one.
  EXPECT_EQ(targetRaw().value("SELECT pinned_clock || ',' || pin_rank_clock || ',' || on_server "
                              "FROM docs WHERE uid = 'pinned'"),
            "100,101,0");
  EXPECT_TRUE(target().rowFor("trashed")->deletedAt.has_value());
  EXPECT_EQ(targetRaw().integer("SELECT deleted_clock FROM docs WHERE uid = 'trashed'"), 100);
  EXPECT_EQ(target().rowFor("plain")->folder, "f");
  // A draft takes clocks from its own queued rows only, so one that was never ranked stays at 0.
  EXPECT_EQ(targetRaw().integer("SELECT pin_rank_clock FROM docs WHERE uid = 'plain'"), 0);
  EXPECT_EQ(target().folders(), (std::vector<FolderRow>{{"f", "Folder", 10, true}}));
  EXPECT_EQ(targetRaw().integer("SELECT COUNT(*) FROM folder_outbox"), 3);
  EXPECT_EQ(targetRaw().integer("SELECT COUNT(*) FROM meta_outbox"), 4);
  // The copies are new to the service: the editor syncs their documents.
  EXPECT_EQ(target().needingSync().size(), 2u);
  // Writing a draft does not fill the full-text index; indexing does, so it has to run before the
  // search.
  ASSERT_TRUE(target().indexAll());
  EXPECT_EQ(targetRaw().integer("SELECT COUNT(*) FROM docs_fts WHERE docs_fts MATCH '\"Pinned\"'"),
            1);
}

TEST_F(MoveTest, ExistingTargetDraftKeepsItsRowButTakesQueuedClocks) {
  save("pinned", "Source", "p");
  ASSERT_TRUE(store().setMeta("pinned", "pinned", true, 70));
  ASSERT_TRUE(target().saveDoc("pinned", "Target", Bytes{9}, 1, 1, "t", 1, std::nullopt, true));
  // Counts the source draft even though the target already has a row for that uid.
  EXPECT_EQ(store().moveDrafts(target()), 1);
  EXPECT_EQ(target().rowFor("pinned")->title, "Target");
  EXPECT_EQ(targetRaw().integer("SELECT pinned_clock FROM docs"), 70);
  EXPECT_TRUE(store().list().empty());
}

TEST_F(MoveTest, EmptySourceStillMovesFolders) {
  ASSERT_TRUE(store().writeFolder("f", "Only", 1, std::nullopt, std::nullopt, 5));
  // Zero is a success with no drafts to move, distinct from the missing value of a failed move.
  EXPECT_EQ(store().moveDrafts(target()), 0);
  EXPECT_EQ(target().folders().size(), 1u);
  EXPECT_TRUE(store().folders().empty());
}

TEST_F(MoveTest, FailureHalfwayLeavesBothFilesAsTheyWere) {
  fillSource();
  // A draft of the target's own shows that undoing the move takes back the copies and nothing
  // else.
  ASSERT_TRUE(target().saveDoc("mine", "Mine", Bytes{1}, 1, 1, "m", 1, std::nullopt, true));
  // The target cannot take the queued changes: the move fails after copying drafts.
  targetRaw().exec("DROP TABLE meta_outbox");
  DiagCapture log;
  EXPECT_EQ(store().moveDrafts(target()), std::nullopt);
  EXPECT_TRUE(log.contains("moving drafts failed"));
  EXPECT_EQ(store().list().size(), 3u);
  EXPECT_EQ(store().folders().size(), 1u);
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM meta_outbox"), 4);
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM folder_outbox"), 3);
  auto targetRows = target().list();
  ASSERT_EQ(targetRows.size(), 1u);
  EXPECT_EQ(targetRows[0].uid, "mine");
  EXPECT_TRUE(target().folders().empty());
  // Both stay usable; the database is detached again.
  EXPECT_TRUE(target().setKv("k", "v"));
  // With the table back, the same move succeeds, which also shows that the failed attempt left
  // nothing in its way.
  targetRaw().exec(
      "CREATE TABLE meta_outbox (uid TEXT NOT NULL, field TEXT NOT NULL, value "
      "INTEGER NOT NULL, clock INTEGER NOT NULL, text TEXT, PRIMARY KEY (uid, field))");
  EXPECT_EQ(store().moveDrafts(target()), 3);
}

TEST_F(MoveTest, RefusesToMoveIntoItself) {
  save("a", "A", "x");
  EXPECT_EQ(store().moveDrafts(store()), std::nullopt);
  // A second store on the same file is a different object, so the refusal has to depend on the
  // file and not just on the object.
  Store same(file());
  EXPECT_EQ(store().moveDrafts(same), std::nullopt);
  EXPECT_EQ(store().list().size(), 1u);
}

}  // namespace
}  // namespace tvn::testing
