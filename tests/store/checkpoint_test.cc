// The write-ahead log copied back into the database file on a thread of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/checkpoint.h"
#include "store_fixture.h"

namespace tvn::testing {
namespace {

TEST(CheckpointTest, AFullLogIsCopiedBackAndStartedAgain) {
  TempDir dir;
  const auto file = dir.path() / "log.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE t (v BLOB)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  int copied = 0;
  {
    Checkpointer copies(db, file);
    // One commit past the log's mark: a row of 3,000 bytes fills most of a page.
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < " +
        std::to_string(Checkpointer::kFrames + 200) +
        ") INSERT INTO t SELECT zeroblob(3000) FROM n";
    ASSERT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (copies.done() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    copied = copies.done();
    // With every frame copied back, the next commit writes the log from its start again.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ASSERT_GE(copied, 1);
  int frames = -1, done = -1;
  ASSERT_EQ(sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &done),
            SQLITE_OK);
  EXPECT_LT(frames, 10);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM t", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), Checkpointer::kFrames + 201);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

}  // namespace
}  // namespace tvn::testing
