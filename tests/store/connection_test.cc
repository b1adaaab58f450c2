// The statement runner: binding, reading, failures and the statement cache.
#include <gtest/gtest.h>

#include <string>

#include "store/connection.h"
#include "store_fixture.h"

namespace tvn::testing {
namespace {

// Runs the statement runner on in-memory databases, a fresh one for each test, so no table or
// cached statement carries over. A test hands the handle to a Connection, creates its table with
// exec, then sends statements with bound arguments through query, which passes result rows to a
// callback. Failures show up both as a false return and as a logged line naming the stage that
// failed.
sqlite3* memoryDb() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  return db;
}

TEST(ConnectionTest, BindsEveryKindOfArgument) {
  Connection db(memoryDb());
  // The column has no declared type, so SQLite converts nothing on insert and typeof reports the
  // kind that was really bound.
  ASSERT_TRUE(db.exec("CREATE TABLE t (v)"));
  const Bytes empty, some{0, 1, 2};
  std::optional<std::string> none, text = "opt";
  for (const Arg& arg : {Arg(nullptr), Arg(true), Arg(false), Arg(42), Arg(std::int64_t{1} << 60),
                         Arg(2.5), Arg("text"), Arg(empty), Arg(some), Arg(none), Arg(text)}) {
    ASSERT_TRUE(db.query("INSERT INTO t VALUES (?)", {arg}));
  }
  std::vector<std::string> seen;
  ASSERT_TRUE(db.query("SELECT typeof(v), quote(v) FROM t ORDER BY rowid", {},
                       [&](const Row& row) { seen.push_back(row.text(0) + ":" + row.text(1)); }));
  std::vector<std::string> expected = {
      "null:NULL", "integer:1",   "integer:0", "integer:42",     "integer:1152921504606846976",
      "real:2.5",  "text:'text'", "blob:X''",  "blob:X'000102'", "null:NULL",
      "text:'opt'"};
  EXPECT_EQ(seen, expected);
}

TEST(ConnectionTest, FailuresAreLoggedAndTheNextStatementRuns) {
  Connection db(memoryDb());
  ASSERT_TRUE(db.exec("CREATE TABLE t (v INTEGER NOT NULL UNIQUE)"));
  DiagCapture log;
  EXPECT_FALSE(db.query("SELEC 1"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("[tvn] sqlite prepare: ", 0), 0u);

  ASSERT_TRUE(db.query("INSERT INTO t VALUES (?)", {1}));
  EXPECT_FALSE(db.query("INSERT INTO t VALUES (?)", {1}));
  EXPECT_TRUE(log.contains("[tvn] sqlite step: UNIQUE constraint failed"));
  // The cached statement is usable again after the failure.
  EXPECT_TRUE(db.query("INSERT INTO t VALUES (?)", {2}));

  EXPECT_FALSE(db.exec("CREATE TABLE t (v)"));
  EXPECT_TRUE(log.contains("[tvn] sqlite: table t already exists"));
}

TEST(ConnectionTest, ReaderMayRunTheSameStatementAgain) {
  Connection db(memoryDb());
  ASSERT_TRUE(db.exec("CREATE TABLE t (v); INSERT INTO t VALUES (1), (2), (3);"));
  const char* sql = "SELECT v FROM t WHERE v >= ? ORDER BY v";
  std::vector<std::int64_t> pairs;
  // Both levels use the same SQL text while the outer one is still being read, so the inner run
  // must not rebind or reset it. The outer rows are 2 and 3; the inner run gives 2 and 3 for the
  // first and 3 for the second, hence 22, 23, 33.
  ASSERT_TRUE(db.query(sql, {2}, [&](const Row& outer) {
    std::int64_t v = outer.integer(0);
    db.query(sql, {v}, [&](const Row& inner) { pairs.push_back(v * 10 + inner.integer(0)); });
  }));
  EXPECT_EQ(pairs, (std::vector<std::int64_t>{22, 23, 33}));
}

TEST(TransactionTest, RollsBackUnlessCommitted) {
  Connection db(memoryDb());
  ASSERT_TRUE(db.exec("CREATE TABLE t (v)"));
  {
    // Leaving this block without commit has to undo the insert, so only the 2 from the next block
    // remains.
    Transaction tx(db.get());
    ASSERT_TRUE(tx.active());
    db.query("INSERT INTO t VALUES (1)");
  }
  {
    Transaction tx(db.get());
    db.query("INSERT INTO t VALUES (2)");
    EXPECT_TRUE(tx.commit());
  }
  std::vector<std::int64_t> values;
  db.query("SELECT v FROM t", {}, [&](const Row& row) { values.push_back(row.integer(0)); });
  EXPECT_EQ(values, (std::vector<std::int64_t>{2}));
}

}  // namespace
}  // namespace tvn::testing
