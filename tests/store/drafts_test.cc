// Draft rows, the editor's document state, and the writes that report their outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "store/base64.h"
#include "store/list_read.h"
#include "store_fixture.h"

namespace tvn::testing {
namespace {

// Checks the draft store on a real database file from three sides: what its writes return, what
// its own reads give back, and what a raw SQL connection sees in the tables. The raw connection
// also sets up what the store's calls would not, such as fixed times, trash marks, dropped tables
// and a refusing trigger. Times are seconds since the epoch as a double, the form the time columns
// are compared in. Several tests depend on the raw connection counting as a foreign writer,
// because versions and separate list reads must notice its commits.
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class DraftsTest : public StoreTest {};

// The version moves with every write that changes a row, through this store or any other
// connection, and stays put for reads, writes that change nothing and other stores' own reads.
TEST_F(DraftsTest, TheVersionMovesWithEveryChangeOfTheFileWhoeverMadeIt) {
  save("a", "A", "x");
  auto before = store().version();
  ASSERT_TRUE(before);
  store().list();
  store().needingSync();
  ASSERT_TRUE(store().markStateChecked({"a"}));  // it has a state: nothing is written
  EXPECT_EQ(store().version(), before);

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a save", [&] { save("a", "A2", "y"); }},
      {"a key-value entry", [&] { ASSERT_TRUE(store().setKv("k", "v")); }},
      {"another connection", [&] { raw().exec("UPDATE docs SET title = 'B' WHERE uid = 'a'"); }},
      {"another store",
       [&] {
         // A second store on the same file, living only for this case, so its commit has to be
         // noticed by the first store although nothing went through it.
         Store other(store().url());
         ASSERT_TRUE(other.setMeta("a", "archived", true, 9));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken afresh for each case, so a change that failed to move the version cannot hide behind
    // an earlier one that did.
    before = store().version();
    c.change();
    EXPECT_NE(store().version(), before);
  }
  Store second(store().url());
  EXPECT_NE(second.version(), store().version());  // another store never shares one
}

// The drafts written through the store since a version are read again as the list reads
// them; whatever the journal cannot vouch for asks for a whole read instead.
TEST_F(DraftsTest, ChangesSinceAVersionNameTheWrittenDraftsOrAskForAWholeRead) {
  save("a", "A", "x");
  save("b", "B", "y");
  // Taken after both saves, so b, which is not written again before the first check, must be
  // missing from the changes.
  auto since = store().version();
  ASSERT_TRUE(since);
  auto none = store().changesSince(*since);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->docs.empty());
  EXPECT_FALSE(none->folders || none->notes);

  ASSERT_TRUE(store().setMeta("a", "pinned", true, 5));
  save("c", "C", "z");
  // Two saves of one draft must give one entry with the latest title, which is why two rows are
  // expected below after three writes.
  save("c", "C2", "z2");
  auto changes = store().changesSince(*since);
  ASSERT_TRUE(changes);
  // Sorted by uid so that the checks below do not depend on the order in which the changes are
  // reported.
  std::sort(changes->docs.begin(), changes->docs.end(),
            [](const DocRow& x, const DocRow& y) { return x.uid < y.uid; });
  ASSERT_EQ(changes->docs.size(), 2u);
  EXPECT_EQ(changes->docs[0], *store().rowFor("a"));
  EXPECT_EQ(changes->docs[1], *store().rowFor("c"));
  EXPECT_EQ(changes->docs[1].title, "C2");
  EXPECT_FALSE(changes->folders || changes->notes);

  since = store().version();
  // Folder and note writes raise a flag each instead of naming rows, and must not add any draft to
  // the list.
  ASSERT_TRUE(store().writeFolder("f", std::string_view("F"), 0, false, false, 6));
  ASSERT_TRUE(store().writeNote("n", NoteChange{.body = "note"}, 7, 100));
  changes = store().changesSince(*since);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->folders && changes->notes);
  EXPECT_TRUE(changes->docs.empty());

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  Store other(store().url());
  // The order matters: c is deleted only once, and b must still exist when the trigger refuses its
  // update. The last two cases overwrite the version taken by the loop, so that is the one
  // changesSince is asked about.
  const Case wholeReads[] = {
      {"another connection", [&] { raw().exec("UPDATE docs SET title = 'B2' WHERE uid = 'b'"); }},
      {"a deleted draft", [&] { ASSERT_TRUE(store().deleteDoc("c")); }},
      {"a failed statement",
       [&] {
         raw().exec(
             "CREATE TRIGGER refuse BEFORE UPDATE ON docs BEGIN SELECT RAISE(ABORT, 'no'); "
             "END");
         // Taken again after the trigger is created, so that the only store write after this
         // version is the one that fails.
         since = store().version();
         EXPECT_FALSE(store().setMeta("b", "archived", true, 8));
         raw().exec("DROP TRIGGER refuse");
         // The trigger's own commits are another connection's: only the failure is left.
         since->others = store().version()->others;
       }},
      {"another store's version", [&] { since = other.version(); }},
  };
  for (const auto& c : wholeReads) {
    SCOPED_TRACE(c.what);
    since = store().version();
    c.change();
    EXPECT_FALSE(store().changesSince(*since));
  }
}

TEST_F(DraftsTest, SaveInsertsThenUpdatesKeepingTheLargerSequence) {
  const Bytes first{1, 2}, second{3, 4, 5};
  ASSERT_TRUE(store().saveDoc("a", "T1", first, 5, 5, "Hello\nworld", 2, "en", true));
  auto row = store().rowFor("a");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->excerpt, "Hello world");
  EXPECT_EQ(row->createdAt, row->updatedAt);
  // Fixed times make it visible whether a later save moves them, and the hand-written JSON shows
  // that saveDoc leaves that column alone.
  raw().exec("UPDATE docs SET created_at = 100, updated_at = 200, content_json = '{}'");

  // Lower y_seq: state, snap_seq and text are taken, y_seq stays; not current keeps its time.
  ASSERT_TRUE(store().saveDoc("a", "T2", second, 3, 2, "Bye", 1, std::nullopt, false));
  auto rec = store().record("a");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->ySeq, 5);
  EXPECT_EQ(rec->snapSeq, 2);
  EXPECT_EQ(rec->yState, base64Encode(second));
  EXPECT_EQ(rec->title, "T2");
  EXPECT_EQ(rec->json, "{}");
  row = store().rowFor("a");
  EXPECT_EQ(row->updatedAt, 200);
  EXPECT_EQ(row->createdAt, 100);
  // A missing language replaces the stored "en" with NULL; it does not mean keep the old one.
  EXPECT_EQ(row->lang, std::nullopt);
  EXPECT_EQ(row->words, 1);

  // Higher y_seq and current: y_seq rises and the draft moves to the top.
  ASSERT_TRUE(store().saveDoc("a", "T3", second, 9, 9, "Bye", 1, "", true));
  EXPECT_EQ(store().record("a")->ySeq, 9);
  EXPECT_GT(store().rowFor("a")->updatedAt, nowSeconds() - 60);
  EXPECT_EQ(store().rowFor("a")->lang, "");  // an empty language stays empty
}

TEST_F(DraftsTest, SavingATrashedDraftLeavesItInTheTrash) {
  save("a", "T", "x");
  raw().exec("UPDATE docs SET deleted_at = 50");
  save("a", "T", "changed");
  // The new text is taken, as the excerpt shows, but the trash time stays: a late save from an
  // open editor must not bring a draft back.
  EXPECT_EQ(store().rowFor("a")->deletedAt, 50);
  EXPECT_EQ(store().rowFor("a")->excerpt, "changed");
}

TEST_F(DraftsTest, RecordStateIsNullForNoneOrZeroBytes) {
  // A draft created from JSON has no editor state yet, so its record offers the JSON and a null
  // state.
  ASSERT_TRUE(store().createDoc("c", "From JSON", "{\"type\":\"doc\"}", "body", 1, std::nullopt));
  EXPECT_EQ(store().record("c")->yState, std::nullopt);
  EXPECT_EQ(store().record("c")->json, "{\"type\":\"doc\"}");
  ASSERT_TRUE(store().saveDoc("c", "t", Bytes{}, 1, 1, "p", 1, std::nullopt, true));
  // The column really holds a zero-length blob and not NULL, so the null below comes from how
  // record reads it, not from what was stored.
  EXPECT_EQ(raw().value("SELECT typeof(y_state) FROM docs"), "blob");
  EXPECT_EQ(store().record("c")->yState, std::nullopt);
}

TEST_F(DraftsTest, RecordCarriesTheRecoveredMarkOnlyForAStoredDraft) {
  // The mark is a key-value entry under the draft's uid and can exist without a draft; record must
  // still answer nothing, since there is no row to carry it.
  ASSERT_TRUE(store().setKv("recovered:gone", "Old"));
  EXPECT_EQ(store().record("gone"), std::nullopt);

  save("a", "A", "x");
  EXPECT_FALSE(store().record("a")->recovered);
  ASSERT_TRUE(store().setKv("recovered:a", "A (recovered)"));
  EXPECT_TRUE(store().record("a")->recovered);
  ASSERT_TRUE(store().recoveredDone("a"));
  EXPECT_FALSE(store().record("a")->recovered);
}

TEST_F(DraftsTest, TextWithNulAndAnyBytesRoundTripExactly) {
  // The lengths are given because building a string from a bare literal would stop at the first
  // NUL. Only the newline becomes a space in the excerpt; the NUL stays where it is.
  const std::string title("a\0b", 3);
  const std::string plain("line\0one\nline two", 17);
  const Bytes state{0, 255, 0, 10};
  ASSERT_TRUE(
      store().saveDoc("n", title, state, 1, 1, plain, 3, std::string_view("x\0y", 3), true));
  auto row = store().rowFor("n");
  EXPECT_EQ(row->title, title);
  EXPECT_EQ(row->excerpt, std::string("line\0one line two", 17));
  EXPECT_EQ(row->lang, std::string("x\0y", 3));
  EXPECT_EQ(store().record("n")->yState, base64Encode(state));
  ASSERT_TRUE(store().setKv(std::string("k\0", 2), std::string("v\0w", 3)));
  EXPECT_EQ(store().kv(std::string("k\0", 2)), std::string("v\0w", 3));
  // The stored key is two bytes long, so the one-byte "k" must not find it; a key cut at its NUL
  // would.
  EXPECT_EQ(store().kv("k"), std::nullopt);
}

TEST_F(DraftsTest, EmptyUidIsRefused) {
  DiagCapture log;
  const Bytes state{1};
  EXPECT_FALSE(store().saveDoc("", "t", state, 1, 1, "p", 1, std::nullopt, true));
  EXPECT_FALSE(store().createDoc("", "t", "{}", "p", 1, std::nullopt));
  EXPECT_FALSE(store().addPending("", "c", 1, state));
  EXPECT_FALSE(store().setBase("", "c", ByteView(state), 1, ""));
  // One sum over the three tables shows that the refused calls left no row behind, not just that
  // they returned false.
  EXPECT_EQ(raw().integer("SELECT (SELECT COUNT(*) FROM docs) + (SELECT COUNT(*) FROM pending) + "
                          "(SELECT COUNT(*) FROM bases)"),
            0);
  EXPECT_TRUE(log.contains("[tvn] sqlite: refused a write without uid"));
}

TEST_F(DraftsTest, WritesReportFailedStatements) {
  save("a", "A", "x");
  raw().exec("DROP TABLE pending; DROP TABLE bases;");
  raw_.reset();
  DiagCapture log;
  const Bytes data{1};
  EXPECT_FALSE(store().addPending("a", "c", 1, data));
  EXPECT_FALSE(store().pendingAck("a", "c", 1));
  EXPECT_FALSE(store().setBase("a", "c", ByteView(data), 1, ""));
  // False here means that some part of the delete failed, not that the draft is still there: the
  // tables for pending updates and bases are gone, yet the row itself is removed.
  EXPECT_FALSE(store().deleteDoc("a"));
  EXPECT_TRUE(log.contains("[tvn] sqlite prepare: no such table: pending"));
  // The delete of the row itself still ran.
  EXPECT_EQ(store().rowFor("a"), std::nullopt);
  // Reads have no failure to report, so a missing table looks the same as an empty one: zero, or
  // an empty list.
  EXPECT_EQ(store().pendingCount(), 0);
  EXPECT_TRUE(store().pendingList("a").empty());
}

TEST_F(DraftsTest, PendingUpdatesAckClearAndCount) {
  save("a", "A", "x");
  save("b", "B", "y");
  for (int cs = 1; cs <= 7; ++cs)
    ASSERT_TRUE(store().addPending("a", "c1", cs, Bytes{uint8_t(cs)}));
  ASSERT_TRUE(store().addPending("a", "c2", 2, Bytes{}));  // zero-length blob, not NULL
  ASSERT_TRUE(store().addPending("b", "c1", 1, Bytes{9}));
  // Draft, client and number together identify an update, so this overwrites c1's third one and
  // adds no row.
  ASSERT_TRUE(store().addPending("a", "c1", 3, Bytes{33}));  // replaces
  // Counts drafts with something pending, not updates: a has eight rows and b has one, which makes
  // 2.
  EXPECT_EQ(store().pendingCount(), 2);

  // An ack removes everything of that client up to the number, while a clear removes just the one
  // named. Of c1's 1 to 7, the ack takes 1 to 5 and the clear takes 7, leaving 6. Number 2 of c2
  // survives although it is below 5, because it belongs to another client.
  ASSERT_TRUE(store().pendingAck("a", "c1", 5));
  ASSERT_TRUE(store().pendingClear("a", "c1", 7));
  auto list = store().pendingList("a");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (PendingUpdate{"c1", 6, base64Encode(Bytes{6})}));
  EXPECT_EQ(list[1], (PendingUpdate{"c2", 2, ""}));

  raw().exec("UPDATE docs SET deleted_at = 1 WHERE uid = 'b'");
  EXPECT_EQ(store().pendingCount(), 1);  // trashed drafts do not count
}

TEST_F(DraftsTest, BasesAreReplacedOrDeletedPerClient) {
  ASSERT_TRUE(store().setBase("a", "c1", ByteView(Bytes{1}), 4, "x"));
  ASSERT_TRUE(store().setBase("a", "c1", ByteView(Bytes{2}), 5, "y"));
  ASSERT_TRUE(store().setBase("a", "c2", ByteView(Bytes{3}), 1, ""));
  auto bases = store().baseList("a");
  ASSERT_EQ(bases.size(), 2u);
  // The list's order is not relied on here, so c1 is picked by name.
  DocBase c1 = bases[0].client == "c1" ? bases[0] : bases[1];
  EXPECT_EQ(c1, (DocBase{"c1", base64Encode(Bytes{2}), 5, "y"}));
  // No bytes at all means delete this client's base, and c2's must stay.
  ASSERT_TRUE(store().setBase("a", "c1", std::nullopt, 0, ""));
  bases = store().baseList("a");
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(bases[0].client, "c2");
}

TEST_F(DraftsTest, PurgeDeletesOnlyDraftsTrashedLongerAgo) {
  // 30 days of 86,400 seconds.
  const double month = 2592000;
  const double t = nowSeconds();
  struct Case {
    const char* uid;
    std::optional<double> deletedAt;
    bool kept;
  };
  // The cases sit close to the limit on both sides. The clock moves on between here and the purge,
  // which only makes "edge" older, while "young" has 60 seconds to spare before it would expire. A
  // draft without a trash time is never old enough.
  const Case cases[] = {{"old", t - month - 86400, false},
                        {"edge", t - month - 5, false},
                        {"young", t - month + 60, true},
                        {"recent", t - 29 * 86400, true},
                        {"live", std::nullopt, true}};
  for (const auto& c : cases) {
    save(c.uid, c.uid, "x");
    ASSERT_TRUE(store().addPending(c.uid, "c", 1, Bytes{1}));
    ASSERT_TRUE(store().setBase(c.uid, "c", ByteView(Bytes{1}), 1, ""));
    // Every draft gets a row in each table that refers to it, so the counts below show that a
    // purge takes these along and that a kept draft loses none of them.
    raw().exec(std::string("INSERT INTO meta_outbox (uid, field, value, clock) VALUES ('") + c.uid +
               "', 'pinned', 1, 1)");
    if (c.deletedAt) {
      raw().exec("UPDATE docs SET deleted_at = " + std::to_string(*c.deletedAt) + " WHERE uid = '" +
                 c.uid + "'");
    }
  }
  ASSERT_TRUE(store().purgeTrash(month));
  for (const auto& c : cases) {
    std::string where = std::string(" WHERE uid = '") + c.uid + "'";
    int n = c.kept ? 1 : 0;
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM docs" + where), n) << c.uid;
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM pending" + where), n) << c.uid;
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM bases" + where), n) << c.uid;
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM meta_outbox" + where), n) << c.uid;
  }
  // The search index forgets purged drafts, and the system index is told.
  ASSERT_TRUE(store().indexAll());
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM docs_fts WHERE docs_fts MATCH '\"old\"'"), 0);
  EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM spot_queue WHERE uid = 'old'"), 1);
}

TEST_F(DraftsTest, ListsFoldersAndRows) {
  save("a", "A", "x");
  save("b", "B", "y");
  // Sets up the edge values: an empty folder name, a pin stored as 5, a manual mark of 7, a
  // deleted folder, and two folders sharing sort key 1.
  raw().exec(
      "UPDATE docs SET updated_at = 10, folder = '' WHERE uid = 'a';"
      "UPDATE docs SET updated_at = 20, folder = 'f1', starred = 5 WHERE uid = 'b';"
      "INSERT INTO folders (uid, name, sort_key, manual, deleted) VALUES"
      " ('f2', 'Two', 1, 0, 0), ('f1', 'One', 1, 7, 0), ('f0', 'Gone', 0, 0, 1),"
      " ('f3', 'Three', 0, 0, 0)");
  auto rows = store().list();
  ASSERT_EQ(rows.size(), 2u);
  // Latest update first: 20 for b comes before 10 for a.
  EXPECT_EQ(rows[0].uid, "b");
  EXPECT_EQ(rows[0].folder, "f1");
  EXPECT_TRUE(rows[0].pinned);              // any value other than 0
  EXPECT_EQ(rows[1].folder, std::nullopt);  // empty text is no folder
  auto folders = store().folders();
  ASSERT_EQ(folders.size(), 3u);
  // The lowest sort key leads and the deleted f0 is left out, although its key is just as low. Of
  // the two with key 1, f1 comes first even though f2 was inserted before it.
  EXPECT_EQ(folders[0], (FolderRow{"f3", "Three", 0, false}));
  EXPECT_EQ(folders[1], (FolderRow{"f1", "One", 1, true}));
  EXPECT_EQ(folders[2].uid, "f2");
  EXPECT_EQ(store().rowFor("zz"), std::nullopt);
}

// The list read on a connection of its own (as the launch does, on another thread) is the
// store's list, trash, archive, pins and folders included, and stays current until another
// connection commits. A file that cannot be read that way gives nothing, and says nothing.
TEST_F(DraftsTest, AListReadOnItsOwnIsTheStoresListAndKnowsWhenTheFileChanged) {
  for (const char* uid : {"a", "b", "c", "d"}) save(uid, uid, std::string("text of ") + uid);
  // One draft each is archived, pinned in a folder, trashed and left plain, so the comparison of
  // the two lists covers all of these states.
  raw().exec(
      "UPDATE docs SET updated_at = 10, archived = 1 WHERE uid = 'a';"
      "UPDATE docs SET updated_at = 20, folder = 'f1', starred = 5 WHERE uid = 'b';"
      "UPDATE docs SET updated_at = 40, deleted_at = 41 WHERE uid = 'd'");
  auto read = ListRead::of(file());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rows, store().list());
  EXPECT_TRUE(read->current());
  store().list();            // the store's own reads leave it current
  // With an age of 1e12 seconds the cutoff lies far before the epoch, so not even d, trashed at
  // 41, is old enough.
  store().purgeTrash(1e12);  // as does a purge with nothing to purge
  EXPECT_TRUE(read->current());
  save("e", "e", "text of e");
  EXPECT_FALSE(read->current());

  DiagCapture diags;
  EXPECT_EQ(ListRead::of(dir_.path() / "missing.sqlite"), std::nullopt);
  // SQLite's plain open would create a missing file, so the read must not leave an empty database
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "missing.sqlite"));
  // Long enough to hold a database header but without a valid one, so the file exists and opens,
  // yet cannot be read as a database.
  std::ofstream(dir_.path() / "junk.sqlite") << std::string(8192, 'x');
  EXPECT_EQ(ListRead::of(dir_.path() / "junk.sqlite"), std::nullopt);
  EXPECT_TRUE(diags.lines().empty());
}

TEST_F(DraftsTest, CreateDocOverExistingKeepsCreationAndState) {
  save("a", "A", "x");
  raw().exec("UPDATE docs SET created_at = 5, updated_at = 6");
  // Creating over an existing uid replaces title, text, word count, language and JSON, and moves
  // the update time. The creation time and the editor state must survive, so the bytes 1, 2, 3
  // from the first save are still there.
  ASSERT_TRUE(store().createDoc("a", "Copy", "{\"j\":1}", "new\ntext", 4, "de"));
  auto row = store().rowFor("a");
  EXPECT_EQ(row->title, "Copy");
  EXPECT_EQ(row->excerpt, "new text");
  EXPECT_EQ(row->words, 4);
  EXPECT_EQ(row->lang, "de");
  EXPECT_EQ(row->createdAt, 5);
  EXPECT_GT(row->updatedAt, 6);
  EXPECT_EQ(store().record("a")->yState, base64Encode(Bytes{1, 2, 3}));
  EXPECT_EQ(store().record("a")->json, "{\"j\":1}");
}

TEST_F(DraftsTest, UsageCountsLiveDraftsAndExistingFiles) {
  save("a", "A", "x");
  save("b", "B", "y");
  raw().exec("UPDATE docs SET deleted_at = 1 WHERE uid = 'b'");
  auto usage = store().usage();
  EXPECT_EQ(usage.count, 1);
  std::int64_t expected = 0;
  // In write-ahead mode the data is spread over the main file and two companions, which may not
  // exist at the moment. The error code form of file_size lets a missing one be skipped instead of
  // throwing.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file().string() + suffix, ec);
    if (!ec) expected += static_cast<std::int64_t>(size);
  }
  // An exact match works because nothing writes between the two measurements. The trashed draft is
  // left out of the count, but its bytes are still part of the files.
  EXPECT_EQ(usage.bytes, expected);
  EXPECT_GT(usage.bytes, 0);
}

}  // namespace
}  // namespace tvn::testing
