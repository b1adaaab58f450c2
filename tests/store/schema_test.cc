// Opening, migrating and the schema's triggers and generated columns.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "store/schema.h"
#include "store/sql.h"
#include "store_fixture.h"

namespace tvn::testing {
namespace {

namespace fs = std::filesystem;

// Runs scripts 1..n on a new file, as an older release would have left it.
void makeFileAtVersion(const fs::path& file, int n) {
  Raw raw(file);
  for (int i = 1; i <= n; ++i) raw.exec(schema::scripts()[i - 1]);
}

int openFds() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(SchemaTest, NewFileGetsEverySchemaObjectPrivately) {
  TempDir dir;
  fs::path file = dir.path() / "accounts" / "nested" / "u1-example.sqlite";
  { Store store(file); }
  Raw raw(file);
  EXPECT_EQ(raw.integer("PRAGMA user_version"), schema::kVersion);
  EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
  auto names = raw.column(
      "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND name "
      "NOT LIKE 'docs_fts_%' ORDER BY name");
  std::vector<std::string> expected = {
      "bases",        "docs",         "docs_ad",         "docs_ai",
      "docs_au",      "docs_fts",     "docs_list_cover", "docs_spot_ad",
      "docs_spot_ai", "docs_spot_au", "docs_unsynced",   "folder_outbox",
      "folders",      "fts_due",      "idx_docs_list",   "kv",
      "meta_outbox",  "note_outbox",  "notes",           "notes_at",
      "pending",      "spot_queue"};
  EXPECT_EQ(names, expected);
  // Columns added by the later scripts are there.
  for (const char* probe : {"SELECT pin_key, folder_key, archived, folder_rank FROM docs",
                            "SELECT manual, manual_clock FROM folders",
                            "SELECT line, line_clock, done, done_clock FROM notes",
                            "SELECT text FROM meta_outbox", "SELECT state_checked FROM docs"}) {
    raw.exec(probe);
  }
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  EXPECT_EQ(modeOf(file.parent_path().parent_path()), 0700u);
}

// What a file's schema is made of, as lines to compare: every object, every column of every
// table with its type, default, constraints and generation, every key of every index, and
// the text of indexes and triggers with its spacing and "IF NOT EXISTS" taken out.
std::vector<std::string> schemaLines(const fs::path& file) {
  Raw raw(file);
  std::vector<std::string> lines;
  for (const char* sql :
       {"SELECT type || ' ' || name || ' on ' || tbl_name FROM sqlite_schema ORDER BY 1",
        "SELECT m.name || ': ' || p.cid || ' ' || p.name || ' ' || p.type || ' notnull=' || "
        "p.\"notnull\" || ' default=' || ifnull(p.dflt_value, '-') || ' pk=' || p.pk || "
        "' hidden=' || p.hidden FROM sqlite_schema m, pragma_table_xinfo(m.name) p "
        "WHERE m.type = 'table' ORDER BY m.name, p.cid",
        "SELECT m.name || ': ' || i.seqno || ' ' || ifnull(i.name, '-') || ' desc=' || i.desc "
        "|| ' key=' || i.key FROM sqlite_schema m, pragma_index_xinfo(m.name) i "
        "WHERE m.type = 'index' ORDER BY m.name, i.seqno",
        "SELECT name || ': ' || sql FROM sqlite_schema WHERE type IN ('index', 'trigger') "
        "AND sql IS NOT NULL ORDER BY name"}) {
    for (auto line : raw.column(sql)) {
      std::string flat;
      for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) {
          if (!flat.empty() && flat.back() != ' ') flat += ' ';
        } else {
          flat += c;
        }
      }
      for (auto at = flat.find("IF NOT EXISTS "); at != std::string::npos;
           at = flat.find("IF NOT EXISTS "))
        flat.erase(at, 14);
      lines.push_back(flat);
    }
  }
  return lines;
}

// A new file is made in one step; it must be what the scripts make one by one, or a file
// made new and a file migrated would differ.
TEST(SchemaTest, ANewFileHasTheSchemaTheScriptsMake) {
  TempDir dir;
  fs::path migrated = dir.path() / "migrated.sqlite";
  fs::path made = dir.path() / "made.sqlite";
  makeFileAtVersion(migrated, schema::kVersion);
  { Store store(migrated); }
  { Store store(made); }
  EXPECT_EQ(Raw(made).integer("PRAGMA user_version"), schema::kVersion);
  auto expected = schemaLines(migrated);
  EXPECT_GT(expected.size(), 100u);
  EXPECT_EQ(schemaLines(made), expected);
}

TEST(SchemaTest, ExistingFolderKeepsItsMode) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  { Store store(dir.path() / "drafts.sqlite"); }
  EXPECT_EQ(modeOf(dir.path()), 0755u);
}

TEST(SchemaTest, OlderFileRunsOnlyTheMissingScripts) {
  TempDir dir;
  fs::path file = dir.path() / "old.sqlite";
  makeFileAtVersion(file, 4);
  {
    Raw raw(file);
    raw.exec("INSERT INTO docs (uid, title, created_at, updated_at) VALUES ('a', 'kept', 1, 2)");
    // Spot queue rows from before must survive: script 4 must not run again.
    raw.exec("DELETE FROM spot_queue");
  }
  Store store(file);
  Raw raw(file);
  EXPECT_EQ(raw.integer("PRAGMA user_version"), schema::kVersion);
  EXPECT_EQ(store.rowFor("a")->title, "kept");
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM spot_queue"), 0);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM notes"), 0);
}

TEST(SchemaTest, NewerFileIsUsedUnchanged) {
  TempDir dir;
  fs::path file = dir.path() / "newer.sqlite";
  {
    Raw raw(file);
    raw.exec("CREATE TABLE future (x); PRAGMA user_version = " +
             std::to_string(schema::kVersion + 1));
  }
  { Store store(file); }
  Raw raw(file);
  EXPECT_EQ(raw.integer("PRAGMA user_version"), schema::kVersion + 1);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'docs'"), 0);
}

// A script that fails stops the chain: later scripts must not raise the version past it.
// The next opening tries it again.
TEST(SchemaTest, FailingScriptStopsTheChainAndIsRetried) {
  struct Case {
    int version;             // where the file stands
    const char* obstacle;    // what makes the next script fail
    const char* remedy;      // what lets it pass
    const char* laterTable;  // made only by a later script; absent while stuck
  };
  const Case cases[] = {
      {5, "ALTER TABLE docs ADD COLUMN folder_clock INTEGER",
       "ALTER TABLE docs DROP COLUMN folder_clock", "notes"},
      {9, "ALTER TABLE notes ADD COLUMN done_clock INTEGER",
       "ALTER TABLE notes DROP COLUMN done_clock", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    fs::path file = dir.path() / "stuck.sqlite";
    makeFileAtVersion(file, c.version);
    Raw(file).exec(c.obstacle);
    {
      DiagCapture log;
      Store store(file);
      EXPECT_TRUE(log.contains("[tvn] sqlite: duplicate column name"));
      Raw raw(file);
      EXPECT_EQ(raw.integer("PRAGMA user_version"), c.version);
      // The failed script left nothing half done.
      EXPECT_EQ(
          raw.column("SELECT name FROM pragma_table_info('docs') WHERE name = 'archived'").size(),
          c.version == 5 ? 0u : 1u);
      if (c.laterTable) {
        EXPECT_EQ(raw.integer(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") +
                              c.laterTable + "'"),
                  0);
      }
    }
    Raw(file).exec(c.remedy);
    { Store store(file); }
    EXPECT_EQ(Raw(file).integer("PRAGMA user_version"), schema::kVersion);
  }
}

TEST(SchemaTest, UnopenableFileThrowsAndLeavesNothingOpen) {
  TempDir dir;
  fs::path file = dir.path() / "drafts.sqlite";
  fs::create_directory(file);  // a folder where the file should be
  int before = openFds();
  try {
    Store store(file);
    ADD_FAILURE() << "opened a folder as a database";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), StoreError::Kind::open);
    EXPECT_STRNE(e.what(), "");
  }
  EXPECT_EQ(openFds(), before);
}

TEST(SchemaTest, UncreatableFolderThrowsAStoreErrorNamingTheFile) {
  TempDir dir;
  fs::path blocker = dir.path() / "accounts";
  std::fclose(std::fopen(blocker.c_str(), "w"));  // a file where the folder should be
  try {
    Store store(blocker / "u1.sqlite");
    ADD_FAILURE() << "opened a file under a file";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.file(), blocker / "u1.sqlite");
    EXPECT_NE(std::string(e.what()).find(blocker.string()), std::string::npos) << e.what();
  }
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Files the store must refuse without writing a byte: the user's file is theirs to rescue.
TEST(SchemaTest, FilesThatAreNoUsableDatabaseAreRefusedUntouched) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string damaged;
  {
    TempDir made;
    { Store store(made.path() / "d.sqlite"); }
    damaged = bytesOf(made.path() / "d.sqlite");
    // The first page keeps its header; the schema's page is overwritten.
    std::fill(damaged.begin() + 100, damaged.end(), '\xff');
  }
  const Case cases[] = {
      {"text", "These are my notes, not a database.\n"},
      {"header only", std::string("SQLite format 3\0", 16) + std::string(84, '\x01')},
      {"damaged schema", damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::path file = dir.path() / "drafts.sqlite";
    std::ofstream(file, std::ios::binary) << c.bytes;
    EXPECT_THROW(Store{file}, StoreError);
    EXPECT_EQ(bytesOf(file), c.bytes);
    EXPECT_FALSE(fs::exists(dir.path() / "drafts.sqlite-wal"));
    EXPECT_FALSE(fs::exists(dir.path() / "drafts.sqlite-journal"));
  }
}

// Runs `body` in a child process as a user without rights on root's files (when run as root,
// whose rights ignore file modes); its exit code is the answer.
int asAnotherUser(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// 0: refused with a StoreError; 1: opened; 2: another exception.
int openCode(const fs::path& file) {
  try {
    Store store(file);
    return 1;
  } catch (const StoreError&) {
    return 0;
  } catch (...) {
    return 2;
  }
}

TEST(SchemaTest, AFileOrFolderThatCannotBeWrittenIsRefusedAtOpen) {
  TempDir dir;
  fs::path readOnlyFile = dir.path() / "ro" / "drafts.sqlite";
  fs::create_directories(readOnlyFile.parent_path());
  { Store store(readOnlyFile); }
  const std::string before = bytesOf(readOnlyFile);
  fs::path lockedFolder = dir.path() / "locked";
  fs::create_directories(lockedFolder);
  fs::path existing = dir.path() / "locked-with-file";
  fs::create_directories(existing);
  { Store store(existing / "drafts.sqlite"); }
  // Readable by all, writable by none but the owner (root when run as root).
  fs::permissions(dir.path(), fs::perms::all);
  for (const auto& p : {readOnlyFile.parent_path(), lockedFolder, existing})
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(readOnlyFile,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(readOnlyFile.parent_path(), fs::perms::all);  // only the file is read-only
  fs::permissions(existing / "drafts.sqlite", fs::perms::all);  // only its folder is

  EXPECT_EQ(asAnotherUser([&] { return openCode(readOnlyFile); }), 0);
  EXPECT_EQ(bytesOf(readOnlyFile), before);
  // No file yet, in a folder that cannot take one: refused, never an abort.
  EXPECT_EQ(asAnotherUser([&] { return openCode(lockedFolder / "drafts.sqlite"); }), 0);
  EXPECT_FALSE(fs::exists(lockedFolder / "drafts.sqlite"));
  EXPECT_EQ(asAnotherUser([&] { return openCode(existing / "drafts.sqlite"); }), 0);
}

std::string planOf(Raw& raw, const std::string& sql) {
  std::string plan;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(raw.get(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr) !=
      SQLITE_OK)
    return "unprepared: " + sql;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)) + std::string("; ");
  sqlite3_finalize(stmt);
  return plan;
}

// A file of the previous release: its drafts keep every value, a draft without document state
// is listed for the page once more (nothing was checked yet), and the drafts needing a sync
// are found through the new partial index.
TEST(SchemaTest, VersionTenFileGainsTheCheckedStateAndTheIndexOfDraftsOutOfStep) {
  TempDir dir;
  fs::path file = dir.path() / "ten.sqlite";
  makeFileAtVersion(file, 10);
  {
    Raw raw(file);
    raw.exec(
        "INSERT INTO docs (uid, title, created_at, updated_at, on_server, y_state, y_seq, "
        "snap_seq) VALUES ('insync', 'In step', 1, 3, 1, x'01', 2, 2), "
        "('nostate', 'Bare', 1, 2, 1, NULL, 0, 0), ('local', 'Mine', 1, 1, 0, x'01', 1, 1)");
  }
  Store store(file);
  Raw raw(file);
  EXPECT_EQ(raw.integer("PRAGMA user_version"), schema::kVersion);
  EXPECT_EQ(raw.column("SELECT uid || ' ' || title || ' ' || state_checked FROM docs ORDER BY uid"),
            (std::vector<std::string>{"insync In step 0", "local Mine 0", "nostate Bare 0"}));
  EXPECT_EQ(store.needingSync(), (std::vector<std::string>{"nostate", "local"}));
  // Neither half reads every draft.
  const std::string plan = planOf(raw, sql::kNeedingSync);
  EXPECT_NE(plan.find("SCAN docs USING INDEX docs_unsynced;"), std::string::npos) << plan;
  for (const char* wide : {"SCAN docs;", "idx_docs_list", "docs_list_cover", "SCAN d "})
    EXPECT_EQ(plan.find(wide), std::string::npos) << plan;
}

TEST(SchemaTest, TheDraftListIsReadFromACoveringIndexAddedAtOpen) {
  TempDir dir;
  fs::path file = dir.path() / "drafts.sqlite";
  { Store store(file); }
  int version = 0;
  {
    Raw raw(file);
    version = static_cast<int>(raw.integer("PRAGMA user_version"));
    raw.exec("DROP INDEX docs_list_cover");  // as a file from an older release has it
  }
  Store store(file);
  Raw raw(file);
  EXPECT_EQ(raw.integer("PRAGMA user_version"), version);
  const std::string plan = planOf(raw, sql::kList);
  EXPECT_NE(plan.find("COVERING INDEX docs_list_cover"), std::string::npos) << plan;
}

class TriggerTest : public StoreTest {};

TEST_F(TriggerTest, SpotQueueFollowsInsertsUpdatesAndDeletes) {
  auto queue = [&] { return raw().column("SELECT uid FROM spot_queue ORDER BY seq"); };
  save("a", "A", "one");
  save("b", "B", "two");
  EXPECT_EQ(queue(), (std::vector<std::string>{"a", "b"}));

  raw().exec("UPDATE docs SET y_state = x'00' WHERE uid = 'a'");
  EXPECT_EQ(queue(), (std::vector<std::string>{"a", "b"}));  // state alone queues nothing

  // Values written again as they were, as a merge writes a title and deletion it did not
  // change, queue nothing.
  for (const char* update : {"UPDATE docs SET title = title, plain = plain WHERE uid = 'a'",
                             "UPDATE docs SET deleted_at = deleted_at WHERE uid = 'a'"}) {
    std::int64_t seqBefore = raw().integer("SELECT MAX(seq) FROM spot_queue");
    raw().exec(update);
    EXPECT_EQ(raw().integer("SELECT MAX(seq) FROM spot_queue"), seqBefore) << update;
  }
  EXPECT_EQ(queue(), (std::vector<std::string>{"a", "b"}));

  // A change moves the uid to the end with a new number.
  for (const char* update : {"UPDATE docs SET title = 'A2' WHERE uid = 'a'",
                             "UPDATE docs SET plain = 'two more' WHERE uid = 'b'",
                             "UPDATE docs SET deleted_at = 5 WHERE uid = 'a'"}) {
    std::int64_t seqBefore = raw().integer("SELECT MAX(seq) FROM spot_queue");
    raw().exec(update);
    EXPECT_GT(raw().integer("SELECT MAX(seq) FROM spot_queue"), seqBefore) << update;
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM spot_queue"), 2) << update;
  }
  EXPECT_EQ(queue(), (std::vector<std::string>{"b", "a"}));

  // A draft recovered under a new uid is queued under it, even with its title unchanged.
  raw().exec("UPDATE docs SET uid = 'a2' WHERE uid = 'a'");
  EXPECT_EQ(queue(), (std::vector<std::string>{"b", "a", "a2"}));
  raw().exec("UPDATE docs SET uid = 'a' WHERE uid = 'a2'");
  raw().exec("DELETE FROM spot_queue WHERE uid = 'a2'");

  raw().exec("DELETE FROM docs WHERE uid = 'b'");
  EXPECT_EQ(queue(), (std::vector<std::string>{"a", "b"}));  // the indexer must remove it

  // Numbers are never reused, even after the queue empties.
  std::int64_t last = raw().integer("SELECT MAX(seq) FROM spot_queue");
  raw().exec("DELETE FROM spot_queue");
  save("c", "C", "three");
  EXPECT_GT(raw().integer("SELECT seq FROM spot_queue WHERE uid = 'c'"), last);
}

// Writes leave the full-text index's upkeep due; indexing then gives the index exactly the
// drafts as they are, whatever happened to them in between.
TEST_F(TriggerTest, TheFullTextIndexFollowsEveryWriteOnceIndexed) {
  auto found = [&](const std::string& phrase) {
    return raw().integer("SELECT COUNT(*) FROM docs_fts WHERE docs_fts MATCH '\"" + phrase + "\"'");
  };
  auto due = [&] { return raw().integer("SELECT COUNT(*) FROM fts_due"); };
  auto check = [&] {
    ASSERT_TRUE(store().indexAll());
    EXPECT_EQ(due(), 0);
    raw().exec("INSERT INTO docs_fts(docs_fts, rank) VALUES ('integrity-check', 1)");
  };
  save("a", "harbour lights", "quiet evening");
  EXPECT_EQ(due(), 1);
  EXPECT_EQ(found("harbour"), 0) << "not yet indexed";
  check();
  EXPECT_EQ(found("harbour"), 1);

  struct Case {
    const char* write;
    std::int64_t due;  // drafts noted by the write
    const char* gone;
    const char* there;
  };
  const Case cases[] = {
      {"UPDATE docs SET title = 'mountain air' WHERE uid = 'a'", 1, "harbour", "mountain"},
      {"UPDATE docs SET plain = 'loud morning' WHERE uid = 'a'", 1, "evening", "morning"},
      // Written twice before indexing: the index drops what it held, not the middle value.
      {"UPDATE docs SET title = 'first' WHERE uid = 'a'; "
       "UPDATE docs SET title = 'second' WHERE uid = 'a'",
       1, "first", "second"},
      // The same values again, as a save that changed only the formatting writes them.
      {"UPDATE docs SET title = title, plain = plain WHERE uid = 'a'", 0, "mountain", "second"},
      // Renamed, which notes the draft without its text, then its text changed or the draft
      // gone before indexing: the index still drops the text it held.
      {"UPDATE docs SET title = 'third' WHERE uid = 'a'; "
       "UPDATE docs SET plain = 'bright noon' WHERE uid = 'a'",
       1, "morning", "noon"},
      {"UPDATE docs SET title = 'fourth' WHERE uid = 'a'; "
       "UPDATE docs SET title = 'fifth', plain = 'calm dusk' WHERE uid = 'a'",
       1, "noon", "dusk"},
      {"UPDATE docs SET title = 'sixth' WHERE uid = 'a'; DELETE FROM docs WHERE uid = 'a'; "
       "INSERT INTO docs (rowid, uid, title, plain, created_at, updated_at) "
       "VALUES (1, 'a', 'second', 'loud morning', 1, 1)",
       1, "dusk", "morning"},
      // Gone, and its row id taken by a new draft before indexing.
      {"DELETE FROM docs WHERE uid = 'a'; INSERT INTO docs (rowid, uid, title, plain, "
       "created_at, updated_at) VALUES (1, 'b', 'river stone', 'still water', 1, 1)",
       1, "second", "river"},
      {"DELETE FROM docs WHERE uid = 'b'", 1, "river", "nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write);
    raw().exec(c.write);
    EXPECT_EQ(due(), c.due);
    check();
    EXPECT_EQ(found(c.gone), 0);
    EXPECT_EQ(found(c.there), std::string(c.there) == "nothing" ? 0 : 1);
  }
}

// Indexing goes a slice at a time, each a write of its own, and never while a page of the
// service's changes is held open: its write would set the page aside.
TEST_F(TriggerTest, IndexingGoesBySlicesAndWaitsForAHeldPage) {
  const std::string text(1000, 'x');
  for (int i = 0; i < 10; ++i) save("d" + std::to_string(i), "Draft " + std::to_string(i), text);
  ASSERT_TRUE(store().indexDue());
  // About 1,000 bytes a draft, of which nothing is indexed yet: a budget of 2,500 takes the
  // drafts that start within it, three.
  auto more = store().indexSome(2500);
  ASSERT_TRUE(more);
  EXPECT_TRUE(*more);
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM fts_due"), 7);
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM docs_fts WHERE docs_fts MATCH '\"Draft\"'"), 3);
  {
    Store::PageWrite page(store());
    ASSERT_TRUE(page.open());
    EXPECT_FALSE(store().indexSome(5000));
    EXPECT_FALSE(store().indexAll());
    EXPECT_TRUE(page.open()) << "the page was not set aside";
    EXPECT_TRUE(page.commit("c1"));
  }
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM fts_due"), 7);
  // The smallest budget still takes a draft.
  more = store().indexSome(1);
  ASSERT_TRUE(more);
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM fts_due"), 6);
  EXPECT_TRUE(store().indexAll());
  EXPECT_FALSE(store().indexDue());
  EXPECT_EQ(store().searchUids("Draft", 20).size(), 10u);
}

TEST_F(TriggerTest, OrderingKeysFollowTheNewerClock) {
  save("a", "A", "x");
  struct Case {
    int pinnedClock, rankClock, rank;
    int pinKey;
  };
  for (const Case& c : {Case{7, 7, 3, 7}, Case{7, 8, 3, 3}, Case{9, 8, 3, 9}, Case{0, 0, 5, 0}}) {
    raw().exec("UPDATE docs SET pinned_clock = " + std::to_string(c.pinnedClock) +
               ", pin_rank_clock = " + std::to_string(c.rankClock) + ", pin_rank = " +
               std::to_string(c.rank) + ", folder_clock = " + std::to_string(c.pinnedClock) +
               ", folder_rank_clock = " + std::to_string(c.rankClock) +
               ", folder_rank = " + std::to_string(c.rank));
    EXPECT_EQ(store().rowFor("a")->pinKey, c.pinKey);
    EXPECT_EQ(store().rowFor("a")->folderKey, c.pinKey);
  }
}

}  // namespace
}  // namespace tvn::testing
