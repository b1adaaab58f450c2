// Merging the service's entries: the clock rule per field, deletions, recovery, dates.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace tvn::testing {
namespace {

// One uid stands for a draft, a folder and a note alike, since each kind has its own table. It is
// twelve characters long; the malformed uids tested further down include one of thirteen and one
// of twelve that holds a 0.
constexpr const char* kUid = "abcdefghjkmn";  // the form newUid() makes

// Keeps the fraction of a second. The store reads the clock at its own moment, so tests compare
// its times with this one within 60 seconds rather than exactly.
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Whole seconds since 1970 as the service writes them.
std::string isoTime(double seconds) {
  // The cast drops any fraction, so a caller that wants the stored time to equal its own number
  // has to pass whole seconds.
  const auto whole = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // Breaks the time down in UTC, whatever zone the machine is in; the literal Z in the format
  // would be untrue with local time.
  gmtime_r(&whole, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// Rows with an offset must land on the same instant as the UTC row: 12:00 at +02:00 is two hours
// less, 07:30 at -02:30 is two and a half hours more, and both give 10:00Z, 1714557600. The
// refused rows each break one thing, such as a leap day in a common year, a fraction, a missing
// zone or trailing text.
TEST(DateTest, ParsesInternetDateTimesOnly) {
  struct Case {
    const char* text;
    // No value means the text must be refused. That differs from 0, which is the valid answer for
    // the first second of 1970.
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2024-05-01T10:00:00Z", 1714557600},
      {"2024-05-01T12:00:00+02:00", 1714557600},
      {"2024-05-01T07:30:00-02:30", 1714557600},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-05-01T10:00:00.250Z", std::nullopt},
      {"2024-05-01T10:00:00", std::nullopt},
      {"2024-05-01 10:00:00Z", std::nullopt},
      {"2024-05-01T10:00:00+0200", std::nullopt},
      {"2024-13-01T10:00:00Z", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},
      {"2024-05-01T10:00:00Zjunk", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Store::date(c.text), c.seconds) << c.text;
  EXPECT_EQ(Store::date(std::nullopt), std::nullopt);
}

// Tests build an entry, merge it through store() and mostly read the outcome through raw(), a
// second connection to the same file, so they check what was committed and not just what the store
// reports.
class MergeTest : public StoreTest {
 protected:
  // Sets no clock, so on a draft that already exists the clocked fields stay as they are until a
  // test raises one. The updated_at here is 1714557600 in seconds, the number many expectations
  // below repeat.
  RemoteDoc entry() {
    RemoteDoc d;
    d.uid = kUid;
    d.title = "Remote";
    d.words = 7;
    d.updatedAt = "2024-05-01T10:00:00Z";
    return d;
  }
  // Takes any SQL expression, so several columns can be joined with || and checked as one string.
  // In SQL a NULL makes the whole join NULL, which is why callers wrap nullable columns in IFNULL;
  // a lone NULL comes back as the text "NULL".
  std::string doc(const std::string& columns) {
    return raw().value("SELECT " + columns + " FROM docs WHERE uid = '" + kUid + "'");
  }
};

TEST_F(MergeTest, NewDraftIsCreatedFromTheEntry) {
  RemoteDoc d = entry();
  d.pinned = true;  // clock 0, still taken for a new row
  d.createdAt = "2024-04-01T00:00:00Z";
  d.ySeq = 4;
  d.folder = "fffffffffff2";
  d.folderClock = 3;
  // The second flag reports a draft brought back from deletion. Creating one is not a restore, so
  // it is false here.
  EXPECT_EQ(store().applyRemote(d), (Store::MergeResult{true, false}));
  auto row = store().rowFor(kUid);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->pinned);
  EXPECT_EQ(row->title, "Remote");
  EXPECT_EQ(row->createdAt, 1711929600);
  EXPECT_EQ(row->updatedAt, 1714557600);
  EXPECT_EQ(row->folder, "fffffffffff2");
  // Reads as on_server 1, remote_seq 4, no document state and an empty excerpt: the entry brings
  // the service's sequence number but no body.
  EXPECT_EQ(doc("on_server || remote_seq || IFNULL(y_state, 'null') || excerpt"), "14null");
  // With a sequence from the service and no state of its own, the new draft must be listed for
  // sync, or its body would stay missing.
  EXPECT_EQ(store().needingSync(), std::vector<std::string>{kUid});
  EXPECT_TRUE(raw().column("SELECT * FROM meta_outbox").empty());  // merges queue nothing
}

// Each case starts from a stored row, merges one entry and reads one expression back. An equal
// clock keeps the local value, so merging the same entry twice changes no clocked field.
TEST_F(MergeTest, EachClockedFieldNeedsAStrictlyHigherClock) {
  struct Case {
    const char* name;
    // Pasted as it stands after UPDATE docs SET, so it must be a list of SQL assignments.
    const char* stored;  // columns set before the merge
    std::function<void(RemoteDoc&)> remote;
    const char* column;
    const char* expected;
  };
  // Joined results read left to right: "111" is starred 1 with clock 11, "19" is rank 1 with clock
  // 9, "Mine35" is the title, words 3 and remote_seq 5, and "21" is remote_seq 2 with on_server 1.
  // Times show as "5.0" because they are stored as reals. For title and words the rule is not a
  // clock but whether the row has a document state and whether the entry's ySeq exceeds its y_seq.
  const Case cases[] = {
      {"equal pin clock keeps", "starred = 0, pinned_clock = 10",
       [](RemoteDoc& d) { d.pinned = true, d.pinnedClock = 10; }, "starred", "0"},
      {"higher pin clock takes", "starred = 0, pinned_clock = 10",
       [](RemoteDoc& d) { d.pinned = true, d.pinnedClock = 11; }, "starred || pinned_clock", "111"},
      {"lower rank clock keeps the clock", "pin_rank = 1, pin_rank_clock = 9",
       [](RemoteDoc& d) { d.pinRank = 5, d.pinRankClock = 2; }, "pin_rank || pin_rank_clock", "19"},
      {"archive", "archived = 0, archived_clock = 1",
       [](RemoteDoc& d) { d.archived = true, d.archivedClock = 2; }, "archived", "1"},
      {"null folder with a higher clock empties it", "folder = 'f', folder_clock = 1",
       [](RemoteDoc& d) { d.folderClock = 2; }, "IFNULL(folder, 'none')", "none"},
      {"no folder clock changes nothing", "folder = 'f', folder_clock = 1", [](RemoteDoc&) {},
       "IFNULL(folder, 'none')", "f"},
      {"folder rank", "folder_rank = 3, folder_rank_clock = 1",
       [](RemoteDoc& d) { d.folderRank = 8, d.folderRankClock = 4; }, "folder_rank", "8"},
      {"state present, service not ahead: title and words stay",
       "y_state = x'01', y_seq = 5, title = 'Mine', words = 3", [](RemoteDoc& d) { d.ySeq = 5; },
       "title || words || remote_seq", "Mine35"},
      {"state present, service ahead: title taken, words stay",
       "y_state = x'01', y_seq = 5, title = 'Mine', words = 3", [](RemoteDoc& d) { d.ySeq = 6; },
       "title || words", "Remote3"},
      {"no state: words taken", "y_state = NULL, words = 3", [](RemoteDoc&) {}, "words", "7"},
      {"remote_seq follows even downwards", "remote_seq = 9", [](RemoteDoc& d) { d.ySeq = 2; },
       "remote_seq || on_server", "21"},
      {"created_at never changes", "created_at = 5",
       [](RemoteDoc& d) { d.createdAt = "2024-01-01T00:00:00Z"; }, "created_at", "5.0"},
      {"updated_at keeps the later", "updated_at = 1800000000", [](RemoteDoc&) {}, "updated_at",
       "1800000000.0"},
      // The service stamps the body it took from here: its time is not an edit.
      {"state present, service not ahead: the last edit's time stays",
       "y_state = x'01', y_seq = 5, updated_at = 100", [](RemoteDoc& d) { d.ySeq = 5; },
       "updated_at", "100.0"},
      {"state present, service ahead: the later time",
       "y_state = x'01', y_seq = 5, updated_at = 100", [](RemoteDoc& d) { d.ySeq = 6; },
       "updated_at", "1714557600.0"},
      {"fractional updated_at counts as absent", "updated_at = 5",
       [](RemoteDoc& d) { d.updatedAt = "2024-05-01T10:00:00.5Z"; }, "updated_at > 1714557600",
       "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the last case's row, whose clocks would otherwise decide this case's merge.
    raw().exec("DELETE FROM docs");
    // The row must exist before the merge: a new row takes fields even at clock 0, which would
    // hide the clock rule.
    ASSERT_TRUE(store().createDoc(kUid, "Seed", "{}", "", 0, std::nullopt));
    raw().exec(std::string("UPDATE docs SET ") + c.stored);
    // The case changes only the fields it is about; the rest of the entry is the same for every
    // case.
    RemoteDoc d = entry();
    c.remote(d);
    EXPECT_TRUE(store().applyRemote(d).ok);
    EXPECT_EQ(doc(c.column), c.expected);
  }
}

// The stored deletion has clock 5. A live entry with clock 4 loses and the draft stays deleted,
// one with 6 restores it, and a deletion with 7 removes it again.
TEST_F(MergeTest, DeletionFollowsItsClockAndReportsARestore) {
  save(kUid, "T", "x");
  raw().exec("UPDATE docs SET deleted_at = 100, deleted_clock = 5");
  RemoteDoc d = entry();
  d.deletedClock = 4;
  EXPECT_EQ(store().applyRemote(d), (Store::MergeResult{true, false}));
  EXPECT_EQ(doc("deleted_at"), "100.0");
  d.deletedClock = 6;
  // The restore flag is set only by this merge, the one that turns a deleted draft into a live
  // one.
  EXPECT_EQ(store().applyRemote(d), (Store::MergeResult{true, true}));
  EXPECT_EQ(doc("IFNULL(deleted_at, 'live')"), "live");
  d.deleted = true;
  d.deletedClock = 7;
  EXPECT_EQ(store().applyRemote(d), (Store::MergeResult{true, false}));
  EXPECT_EQ(doc("deleted_at"), "1714557600.0");  // the entry's updated_at
}

// The title and the deletion merge with the rest of the entry; either way the full-text index
// follows the drafts (SQLite's check compares it with them), and search finds the draft by the
// title it has, in the list it is in, and by its text.
TEST_F(MergeTest, TitleAndTrashMergesKeepTheSearchIndexInStep) {
  using Uids = std::vector<std::string>;
  // Results are compared as whole lists, so a draft found twice or in the wrong list fails as
  // surely as one not found.
  const Uids found{kUid}, none;
  struct Case {
    const char* name;
    std::function<void(RemoteDoc&)> remote;
    Uids liveByOld, liveByNew, trashByOld, trashByNew, liveByText;
  };
  // Two thresholds decide the rows. The entry's ySeq of 1 is not ahead of the saved draft and
  // leaves its title, while 2 replaces it. The stored deletion clock is 2, so a deletion with
  // clock 3 moves the draft to the trash and one with 2 does not.
  const Case cases[] = {
      {"renamed", [](RemoteDoc& d) { d.ySeq = 2; }, none, found, none, none, found},
      {"title held by the document state", [](RemoteDoc&) {}, found, none, none, none, found},
      {"trashed", [](RemoteDoc& d) { d.deleted = true, d.deletedClock = 3; }, none, none, found,
       none, none},
      {"renamed and trashed",
       [](RemoteDoc& d) { d.ySeq = 2, d.deleted = true, d.deletedClock = 3; }, none, none, none,
       found, none},
      {"trash clock not ahead", [](RemoteDoc& d) { d.deleted = true, d.deletedClock = 2; }, found,
       none, none, none, found},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    raw().exec("DELETE FROM docs");
    save(kUid, "Quiet harbour", "lanterns along the pier");
    // Gives the deletion a clock above 0, so that the table can try both an equal clock and a
    // higher one.
    raw().exec(std::string("UPDATE docs SET deleted_clock = 2 WHERE uid = '") + kUid + "'");
    RemoteDoc d = entry();
    d.title = "Morning station";
    d.ySeq = 1;
    c.remote(d);
    ASSERT_TRUE(store().applyRemote(d).ok);
    ASSERT_TRUE(store().indexAll());
    raw().exec("INSERT INTO docs_fts(docs_fts, rank) VALUES ('integrity-check', 1)");
    EXPECT_EQ(store().searchUids("Quiet harbour", 10), c.liveByOld);
    EXPECT_EQ(store().searchUids("Morning station", 10), c.liveByNew);
    EXPECT_EQ(store().searchTrash("Quiet harbour", 10), c.trashByOld);
    EXPECT_EQ(store().searchTrash("Morning station", 10), c.trashByNew);
    // The text never changes in these cases, so this result depends only on whether the draft is
    // still live.
    EXPECT_EQ(store().searchUids("lanterns", 10), c.liveByText);
  }
}

TEST_F(MergeTest, WithoutUpdatedAtTakesNow) {
  RemoteDoc d = entry();
  d.updatedAt.reset();
  // Stops the test on failure, because the lines below dereference the row without checking that
  // it exists.
  ASSERT_TRUE(store().applyRemote(d).ok);
  EXPECT_GT(store().rowFor(kUid)->updatedAt, nowSeconds() - 60);
  // The entry has no createdAt either. The two times must be exactly equal, so both have to come
  // from one reading of the clock.
  EXPECT_EQ(store().rowFor(kUid)->createdAt, store().rowFor(kUid)->updatedAt);
}

// A time far ahead of this machine's clock would sit above everything for good (merges keep
// the later time): it is read as the time of the merge.
TEST_F(MergeTest, TimesFarAheadAreReadAsTheTimeOfTheMerge) {
  RemoteDoc d = entry();
  d.updatedAt = "9999-12-31T00:00:00Z";
  d.createdAt = "9000-01-01T00:00:00Z";
  ASSERT_TRUE(store().applyRemote(d).ok);
  auto row = store().rowFor(kUid);
  EXPECT_NEAR(row->updatedAt, nowSeconds(), 60);
  EXPECT_NEAR(row->createdAt, nowSeconds(), 60);
  // The row now holds the time of the first merge. An entry from 2024 is earlier, so the stored
  // time must stay, even though its body is ahead.
  d.updatedAt = "2024-05-01T10:00:00Z";
  d.ySeq = 1;  // a body ahead of this one: its time is taken when later
  ASSERT_TRUE(store().applyRemote(d).ok);
  EXPECT_NEAR(store().rowFor(kUid)->updatedAt, nowSeconds(), 60);
  // An hour ahead is a clock that drifts, and believed.
  const double hourAhead = std::floor(nowSeconds()) + 3600;
  // Without the old row, the time checked next can only come from this entry and not from the rule
  // that keeps the later one.
  raw().exec("DELETE FROM docs");
  d.updatedAt = isoTime(hourAhead);
  ASSERT_TRUE(store().applyRemote(d).ok);
  EXPECT_EQ(store().rowFor(kUid)->updatedAt, hourAhead);

  // Note times are in milliseconds, draft times in seconds. The largest 64-bit value also tries
  // the range check at the very edge of the type.
  ASSERT_TRUE(store().applyRemoteNote({.uid = kUid, .body = "late", .at = INT64_MAX}));
  ASSERT_TRUE(store().applyRemoteNote(
      {.uid = "n2345678abcd", .body = "soon", .at = static_cast<int64_t>(hourAhead * 1000)}));
  // Divides by 1000 to compare the note's milliseconds with the clock's seconds.
  EXPECT_NEAR(
      std::stod(raw().value("SELECT at FROM notes WHERE uid = '" + std::string(kUid) + "'")) / 1000,
      nowSeconds(), 60);
  EXPECT_EQ(raw().value("SELECT at FROM notes WHERE uid = 'n2345678abcd'"),
            std::to_string(static_cast<int64_t>(hourAhead * 1000)));
}

// A time before 2000 is as stray as one far ahead (a clock reset to 1970, a negative number):
// kept, it would date a draft or note decades back, or off the calendar. It is read the same.
TEST_F(MergeTest, TimesBefore2000AreReadAsTheTimeOfTheMerge) {
  // Pairs a draft's date text with a note's milliseconds. The first draft is one second short of
  // 2000; the notes run from the lowest 64-bit value to one millisecond after 1970.
  struct Case {
    const char* draft;
    std::int64_t note;
  } cases[] = {
      {"1999-12-31T23:59:59Z", INT64_MIN},
      {"1970-01-01T00:00:00Z", -5},
      {"0000-01-01T00:00:00Z", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draft);
    // Both tables are emptied: a row left over would bring in the rule that keeps the later time,
    // and the query on notes below names no uid, so it counts on a single row.
    raw().exec("DELETE FROM docs; DELETE FROM notes");
    RemoteDoc d = entry();
    d.updatedAt = c.draft;
    d.createdAt = c.draft;
    ASSERT_TRUE(store().applyRemote(d).ok);
    EXPECT_NEAR(store().rowFor(kUid)->updatedAt, nowSeconds(), 60);
    EXPECT_NEAR(store().rowFor(kUid)->createdAt, nowSeconds(), 60);
    ASSERT_TRUE(store().applyRemoteNote({.uid = kUid, .body = "old", .at = c.note}));
    EXPECT_NEAR(std::stod(raw().value("SELECT at FROM notes")) / 1000, nowSeconds(), 60);
  }
  // The first second of 2000 is believed.
  raw().exec("DELETE FROM docs");
  // The limit itself is included: 946684799, the last second of 1999, was replaced above, while
  // 946684800 is stored unchanged.
  RemoteDoc d = entry();
  d.updatedAt = "2000-01-01T00:00:00Z";
  ASSERT_TRUE(store().applyRemote(d).ok);
  EXPECT_EQ(store().rowFor(kUid)->updatedAt, 946684800);
}

TEST_F(MergeTest, MalformedUidsAreSkippedAndLogged) {
  // Has to exist before the merges, so that it is there when they log.
  DiagCapture log;
  for (const char* uid : {"", "short", "abcdefghjkm0", "abcdefghjkmnp", "abc'); DROP--"}) {
    RemoteDoc d = entry();
    d.uid = uid;
    // A skipped entry counts as success. A failure would make a page's step fail, and one bad uid
    // would then cost every other change in the page.
    EXPECT_EQ(store().applyRemote(d), (Store::MergeResult{true, false})) << uid;
    EXPECT_TRUE(store().applyRemoteFolder({.uid = uid, .name = "x"}));
    EXPECT_TRUE(store().applyRemoteNote({.uid = uid, .body = "x"}));
    // A malformed uid matches no draft, so nothing is recovered and no new uid is handed out.
    EXPECT_EQ(store().applyGone(uid, [](const std::string& t) { return t; }).newUid, std::nullopt);
  }
  EXPECT_TRUE(log.contains("[tvn] sqlite: skipped a remote entry with a malformed uid"));
  EXPECT_EQ(raw().integer("SELECT (SELECT COUNT(*) FROM docs) + (SELECT COUNT(*) FROM folders) + "
                          "(SELECT COUNT(*) FROM notes)"),
            0);
}

TEST_F(MergeTest, AMalformedFolderReferenceIsNotTakenButTheRestMerges) {
  DiagCapture log;
  RemoteDoc d = entry();
  d.folder = "../../etc/x";
  d.folderClock = 50;
  d.pinned = true;
  d.pinnedClock = 50;
  ASSERT_TRUE(store().applyRemote(d).ok);
  // The row is new, so nothing was there to keep: the folder is SQL NULL, while the pin from the
  // same entry is taken.
  EXPECT_EQ(doc("folder"), "NULL");
  EXPECT_EQ(doc("starred"), "1");
  EXPECT_TRUE(log.contains("[tvn] sqlite: skipped a remote folder reference with a malformed uid"));
  d.folder = "fffffffffff2";
  // Higher than the 50 sent with the refused reference, so the valid folder wins whether or not
  // that clock was stored.
  d.folderClock = 60;
  ASSERT_TRUE(store().applyRemote(d).ok);
  EXPECT_EQ(doc("folder"), "fffffffffff2");
}

TEST_F(MergeTest, MergeFailureIsReported) {
  raw().exec("DROP TABLE folders; DROP TABLE notes;");
  raw_.reset();
  DiagCapture log;
  // A database error gives false, unlike a malformed uid, which is skipped and gives true. Callers
  // can therefore tell a write that failed from an entry not worth storing.
  EXPECT_FALSE(store().applyRemoteFolder({.uid = kUid}));
  EXPECT_FALSE(store().applyRemoteNote({.uid = kUid}));
}

// A page of the service's changes is one write with its cursor. Between its steps the other
// connection (another reader of the file) sees nothing of it; a merge failing part-way
// leaves the drafts, their search index, folders, notes and cursor as they were; a local write
// between two steps sets the page aside and is itself kept.
TEST_F(MergeTest, APageIsStoredWholeWithItsCursorOrNotAtAll) {
  const std::string note = "nnnnnnnnnnnn", folder = "ffffffffffff", mine = "mmmmmmmmmmmm";
  // Describes the file as drafts|folders|notes|cursor, read over the second connection, so it
  // shows committed data only. An empty table gives "NULL", since group_concat over no rows is
  // NULL; ordering by uid keeps the strings comparable.
  auto contents = [&] {
    auto rows = [&](const std::string& pairs, const std::string& table) {
      return raw().value("SELECT group_concat(x, ',') FROM (SELECT " + pairs + " AS x FROM " +
                         table + " ORDER BY uid)");
    };
    return rows("uid || title", "docs") + "|" + rows("uid || name", "folders") + "|" +
           rows("uid || body", "notes") + "|" +
           raw().value("SELECT value FROM kv WHERE key = 'cursor'");
  };
  store().setKv("cursor", "3");
  // Merges a draft and a folder in one step, stopping at the first failure. All three pages below
  // begin with it, so they differ only in what follows.
  auto mergeDocAndFolder = [&] {
    return store().applyRemote(entry()).ok &&
           store().applyRemoteFolder({.uid = folder, .name = "F", .nameClock = 1});
  };

  // Failing part-way: the note refused after a draft and a folder were merged.
  raw().exec("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.uid = '" + note +
             "' BEGIN SELECT RAISE(FAIL, 'refused'); END");
  const std::string before = contents();
  {
    DiagCapture log;
    Store::PageWrite page(store());
    ASSERT_TRUE(page.open());
    EXPECT_TRUE(page.step(mergeDocAndFolder));
    EXPECT_EQ(contents(), before) << "nothing is committed between steps";
    // RAISE(FAIL) ends the insert but does not roll back the transaction, so SQLite leaves the
    // draft and folder merged earlier in place. Undoing them is up to the page.
    EXPECT_FALSE(page.step([&] { return store().applyRemoteNote({.uid = note, .body = "B"}); }));
  }
  // Read again once the page is out of scope, when nothing of it may be left over to be committed.
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(store().kv("cursor"), "3");
  // Asks the store's own connection, which saw the page's changes while it was open; the draft
  // must be gone there too, not just hidden from other readers.
  EXPECT_FALSE(store().rowFor(kUid));
  EXPECT_TRUE(store().searchUids("Remote", 10).empty()) << "nor is the search index changed";
  raw().exec("INSERT INTO docs_fts(docs_fts, rank) VALUES ('integrity-check', 1)");

  // A local save between two steps: the page is set aside, the save stays.
  {
    DiagCapture log;
    Store::PageWrite page(store());
    ASSERT_TRUE(page.step(mergeDocAndFolder));
    EXPECT_TRUE(store().rowFor(kUid)) << "reads between steps see the page so far";
    EXPECT_TRUE(page.open()) << "and do not set it aside";
    save(mine, "Mine", "typed meanwhile");
    EXPECT_FALSE(page.open());
    // A page set aside stays so: a later step must not begin a new one, and commit must refuse, or
    // the cursor would move past changes that were never stored.
    EXPECT_FALSE(page.step(mergeDocAndFolder));
    EXPECT_FALSE(page.commit("9"));
  }
  // Only the local draft is there; no folder or note was added and the cursor is still 3.
  EXPECT_EQ(contents(), mine + "Mine|NULL|NULL|3");

  // Whole: every step's merges and the cursor in one commit.
  raw().exec("DROP TRIGGER refuse");
  {
    Store::PageWrite page(store());
    ASSERT_TRUE(page.step(mergeDocAndFolder));
    ASSERT_TRUE(page.step([&] { return store().applyRemoteNote({.uid = note, .body = "B"}); }));
    // The cursor is written in the same commit as the merges, so the file never holds one without
    // the other.
    ASSERT_TRUE(page.commit("9"));
    EXPECT_FALSE(page.open());
  }
  // Drafts come in uid order, so the merged one, starting with a, precedes the local one, starting
  // with m. The cursor has moved from 3 to 9.
  EXPECT_EQ(contents(),
            kUid + std::string("Remote,") + mine + "Mine|" + folder + "F|" + note + "B|9");
  EXPECT_EQ(store().searchUids("Remote", 10), std::vector<std::string>{kUid});
}

TEST_F(MergeTest, GoneDraftWithUnsentEditsComesBackUnderANewUid) {
  // Saved without title or text, so that the naming callback is tried with an empty string.
  save(kUid, "", "");
  raw().exec(std::string("UPDATE docs SET on_server = 1, remote_seq = 4, deleted_at = 5, "
                         "starred = 1, pinned_clock = 30, folder = 'f', folder_clock = 40 "
                         "WHERE uid = '") +
             kUid + "'; DELETE FROM spot_queue;");
  // This pending update is the unsent edit that makes the draft worth recovering; the next test
  // has none, and its draft is deleted.
  ASSERT_TRUE(store().addPending(kUid, "c", 1, Bytes{1}));
  ASSERT_TRUE(store().setBase(kUid, "c", ByteView(Bytes{1}), 1, ""));
  // A starting value the callback cannot be given here, so an empty result proves that it was
  // called and not skipped.
  std::string seen = "unset";
  auto result = store().applyGone(kUid, [&](const std::string& old) {
    seen = old;
    return "Recovered: " + old;
  });
  ASSERT_TRUE(result.ok);
  ASSERT_TRUE(result.newUid);
  EXPECT_TRUE(Store::isUid(*result.newUid));
  EXPECT_EQ(seen, "");  // no title and no text
  const std::string& fresh = *result.newUid;
  EXPECT_EQ(store().rowFor(kUid), std::nullopt);
  auto rec = store().record(fresh);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->title, "Recovered: ");
  // The service does not know the new uid, so the draft starts as never uploaded, and the old
  // sequence of 4 goes back to 0.
  EXPECT_FALSE(rec->onServer);
  EXPECT_EQ(rec->remoteSeq, 0);
  EXPECT_TRUE(rec->recovered);
  // The old row was deleted (deleted_at 5), but the recovered draft is live; otherwise the rescued
  // edits would turn up in the trash.
  EXPECT_EQ(store().rowFor(fresh)->deletedAt, std::nullopt);
  EXPECT_TRUE(store().pendingList(kUid).empty());
  EXPECT_TRUE(store().baseList(kUid).empty());
  // The old uid leaves the system index; the new one enters it.
  auto queue = raw().column("SELECT uid FROM spot_queue ORDER BY seq");
  // The setup emptied the queue, so the two entries come from the recovery alone.
  EXPECT_EQ(queue.size(), 2u);
  EXPECT_NE(std::find(queue.begin(), queue.end(), kUid), queue.end());
  EXPECT_NE(std::find(queue.begin(), queue.end(), fresh), queue.end());
  // Its pin and folder travel to the service under the new uid.
  auto queued = raw().column(
      "SELECT field || '|' || value || '|' || IFNULL(text, 'NULL') || '|' "
      "|| clock FROM meta_outbox WHERE uid = '" +
      fresh + "' ORDER BY field");
  // The folder travels in the text column and the pin in the value column. Both keep their old
  // clocks, 40 and 30, so the move does not make them look newer than they are.
  EXPECT_EQ(queued, (std::vector<std::string>{"folder|0|f|40", "pinned|1|NULL|30"}));
}

TEST_F(MergeTest, GoneDraftWithoutUnsentEditsIsDeleted) {
  save(kUid, "Title", "Body text.");
  ASSERT_TRUE(store().setBase(kUid, "c", ByteView(Bytes{1}), 1, ""));
  // Puts a row in meta_outbox, so the count of zero below shows that it was removed and not that
  // it was never there.
  ASSERT_TRUE(store().setMeta(kUid, "pinned", true, 5));
  // With nothing unsent, no title is needed, so calling this function at all fails the test.
  auto result = store().applyGone(kUid, [](const std::string&) -> std::string {
    ADD_FAILURE() << "no recovery expected";
    return "";
  });
  EXPECT_EQ(result, (Store::GoneResult{true, std::nullopt}));
  EXPECT_EQ(store().rowFor(kUid), std::nullopt);
  EXPECT_EQ(
      raw().integer("SELECT (SELECT COUNT(*) FROM bases) + (SELECT COUNT(*) FROM meta_outbox)"), 0);

  // Pending updates without a row: nothing to recover, and the updates stay.
  ASSERT_TRUE(store().addPending(kUid, "c", 1, Bytes{1}));
  EXPECT_EQ(store().applyGone(kUid, [](const std::string& t) { return t; }),
            (Store::GoneResult{true, std::nullopt}));
  // Without a draft to recover, applyGone still reports success and must not throw away the
  // pending update.
  EXPECT_EQ(store().pendingList(kUid).size(), 1u);
}

TEST_F(MergeTest, FoldersFollowTheClockRule) {
  // The values are positional: name with clock 5, sort key 10 with clock 5, not deleted with clock
  // 0, manual with clock 5.
  ASSERT_TRUE(store().applyRemoteFolder({kUid, "Remote", 5, 10, 5, false, 0, true, 5}));
  EXPECT_EQ(store().folders(), (std::vector<FolderRow>{{kUid, "Remote", 10, true}}));
  // Each field is settled by itself. The name's clock ties at 5 and stays, sort key 99 wins with 6
  // over 5, the deletion wins with 1 over 0, and manual loses with 4 against 5. Joined, that gives
  // Remote, 99, 1, 1, 5, 6, 5.
  ASSERT_TRUE(store().applyRemoteFolder({kUid, "Older", 5, 99, 6, true, 1, false, 4}));
  EXPECT_EQ(raw().value("SELECT name || sort_key || deleted || manual || name_clock || sort_clock "
                        "|| manual_clock FROM folders"),
            "Remote9911565");
}

TEST_F(MergeTest, NotesKeepLocalDeletionsTimesAndZones) {
  // A local deletion with a higher clock beats a newer remote body, and the body stays empty.
  ASSERT_TRUE(store().writeNote(kUid, {.body = "local"}, 10, 1000));
  ASSERT_TRUE(store().writeNote(kUid, {.deleted = true}, 50, std::nullopt));
  // The body's clock of 40 beats the local 10, but the deletion's 20 loses to 50. The note
  // therefore takes clock 40 while staying deleted and empty, and keeps its own time of 1000.
  RemoteNote n{.uid = kUid,
               .body = "remote",
               .bodyClock = 40,
               .deleted = false,
               .deletedClock = 20,
               .at = 1714557600000,
               .tz = "Asia/Tokyo"};
  ASSERT_TRUE(store().applyRemoteNote(n));
  EXPECT_EQ(
      raw().value("SELECT deleted || '|' || body || '|' || body_clock || '|' || at FROM notes"),
      "1||40|1000");

  // A note not yet stored takes the entry's time to the millisecond, together with its zone.
  RemoteNote fresh{
      .uid = "n2345678abcd", .body = "hi", .at = 1714557600077, .tz = "Asia/Tokyo"};
  ASSERT_TRUE(store().applyRemoteNote(fresh));
  EXPECT_EQ(raw().value("SELECT at || tz FROM notes WHERE uid = 'n2345678abcd'"),
            "1714557600077Asia/Tokyo");

  // Time and zone are settled apart: a stored time of 0 gives way to the entry's, while the zone
  // already set stays, so Europe/Oslo is not replaced by UTC.
  raw().exec("UPDATE notes SET at = 0, tz = 'Europe/Oslo' WHERE uid = 'n2345678abcd'");
  fresh.at = 1714557600088;
  fresh.tz = "UTC";
  ASSERT_TRUE(store().applyRemoteNote(fresh));
  EXPECT_EQ(raw().value("SELECT at || tz FROM notes WHERE uid = 'n2345678abcd'"),
            "1714557600088Europe/Oslo");
}

}  // namespace
}  // namespace tvn::testing
