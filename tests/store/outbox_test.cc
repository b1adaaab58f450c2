// Reading the outboxes, retiring pushed rows, drafts needing sync, the field catch-up.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tvn::testing {
namespace {

// Follows queued changes from the local write until they are retired, and checks which drafts are
// reported as needing a sync. A row is read, sent, and then retired by uid, field and clock, so a
// change made in the meantime stays queued. Metadata rows are held back until their draft is
// marked as on the service. The last test covers the stored field version, which decides whether
// the sync cursor starts again from zero.
class OutboxTest : public StoreTest {};

TEST_F(OutboxTest, MetaRowsWaitUntilTheDraftIsOnTheService) {
  save("a", "A", "x");
  ASSERT_TRUE(store().setMeta("a", "pinned", true, 10));
  EXPECT_TRUE(store().metaOutbox().empty());
  ASSERT_TRUE(store().markOnServer("a"));
  EXPECT_EQ(store().metaOutbox(), (std::vector<OutboxRow>{{"a", "pinned", 1, std::nullopt, 10}}));
}

TEST_F(OutboxTest, SentRetiresOnlyAnUnchangedRow) {
  save("a", "A", "x");
  ASSERT_TRUE(store().markOnServer("a"));
  // One set of steps runs for all three outboxes: write makes or renews a single row, read lists
  // the queue and sent retires a row.
  struct Case {
    std::function<void(Store&, std::int64_t)> write;
    std::function<std::vector<OutboxRow>(Store&)> read;
    std::function<bool(Store&, const OutboxRow&)> sent;
  };
  const Case cases[] = {
      {[](Store& s, std::int64_t c) { s.setFolder("a", "f", c); },
       [](Store& s) { return s.metaOutbox(); },
       [](Store& s, const OutboxRow& r) { return s.metaSent(r.uid, r.field, r.clock); }},
      {[](Store& s, std::int64_t c) {
         s.writeFolder("f", "Name", std::nullopt, std::nullopt, std::nullopt, c);
       },
       [](Store& s) { return s.folderOutbox(); },
       [](Store& s, const OutboxRow& r) { return s.folderSent(r.uid, r.field, r.clock); }},
      {[](Store& s, std::int64_t c) { s.writeNote("n", {.body = "x"}, c, 1); },
       [](Store& s) {
         // Note rows come wrapped with the note's time and zone; taking out the inner row lets
         // them share the steps of the other two.
         std::vector<OutboxRow> rows;
         for (auto& n : s.noteOutbox()) rows.push_back(n.row);
         return rows;
       },
       [](Store& s, const OutboxRow& r) { return s.noteSent(r.uid, r.field, r.clock); }},
  };
  for (const auto& c : cases) {
    c.write(store(), 1000);
    auto inFlight = c.read(store());
    ASSERT_EQ(inFlight.size(), 1u);
    c.write(store(), 2000);  // changed again while the request is under way
    // The call succeeds but removes nothing, because the row now has clock 2000 and not the 1000
    // that was sent. Retiring by uid and field alone would lose the newer change.
    ASSERT_TRUE(c.sent(store(), inFlight[0]));
    auto left = c.read(store());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].clock, 2000);
    ASSERT_TRUE(c.sent(store(), left[0]));
    EXPECT_TRUE(c.read(store()).empty());
  }
}

TEST_F(OutboxTest, OrderOfFolderAndNoteOutboxes) {
  // The false given for deleted is a value and gets its row; only fields left out are skipped.
  // This folder is written first but listed last, since the order is by uid and then field.
  ASSERT_TRUE(store().writeFolder("g", "G", 1, false, true, 5));
  ASSERT_TRUE(store().writeFolder("f", "F", std::nullopt, std::nullopt, std::nullopt, 5));
  std::vector<std::string> order;
  for (const auto& r : store().folderOutbox()) order.push_back(r.uid + "." + r.field);
  EXPECT_EQ(order,
            (std::vector<std::string>{"f.name", "g.deleted", "g.manual", "g.name", "g.sort_key"}));

  setenv("TZ", "Asia/Tokyo", 1);
  ASSERT_TRUE(store().writeNote("n2", {.body = "b"}, 30, 77));
  ASSERT_TRUE(store().writeNote("n1", {.body = "a", .done = true}, 10, 66));
  unsetenv("TZ");
  // A queued change whose note does not exist is still returned, with time 0 and an empty zone.
  // Notes are ordered by clock, so its 20 falls between the 10 of "n1" and the 30 of "n2".
  raw().exec("INSERT INTO note_outbox (uid, field, value, clock) VALUES ('gone', 'done', 1, 20)");
  auto notes = store().noteOutbox();
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0], (NoteOutboxRow{{"n1", "body", 0, "a", 10}, 66, "Asia/Tokyo"}));
  EXPECT_EQ(notes[1].row.field, "done");
  EXPECT_EQ(notes[2], (NoteOutboxRow{{"gone", "done", 1, std::nullopt, 20}, 0, ""}));
  EXPECT_EQ(notes[3].row.uid, "n2");
}

TEST_F(OutboxTest, NeedingSyncListsLiveDraftsWithWorkLeft) {
  struct Case {
    const char* uid;
    const char* state;
    bool listed;
  };
  const Case cases[] = {
      {"synced", "on_server = 1", false},
      {"local", "on_server = 0", true},
      {"behind", "on_server = 1, remote_seq = 9", true},
      {"nostate", "on_server = 1, y_state = NULL", true},
      {"snaplag", "on_server = 1, snap_seq = 0", true},
      {"pending", "on_server = 1", true},
      {"trashed", "on_server = 0, deleted_at = 1", false},
  };
  // Each case is newer than the one before, and the list is newest first, so the expected uids run
  // backwards through the cases.
  double t = 100;
  for (const auto& c : cases) {
    save(c.uid, c.uid, "x");
    raw().exec(std::string("UPDATE docs SET updated_at = ") + std::to_string(t++) + ", " + c.state +
               " WHERE uid = '" + c.uid + "'");
  }
  ASSERT_TRUE(store().addPending("pending", "c", 1, Bytes{1}));
  // Neither a waiting update nor being absent from the service gets a draft in the trash listed.
  ASSERT_TRUE(store().addPending("trashed", "c", 1, Bytes{1}));
  EXPECT_EQ(store().needingSync(),
            (std::vector<std::string>{"pending", "snaplag", "nostate", "behind", "local"}));
}

// A draft that is on the service but has no document state on either side is handed to the
// page once; after the page went through it, it is listed again only when the service sends a
// change of it, an update waits to be sent, or its text is written anew.
TEST_F(OutboxTest, AStatelessDraftThePageWentThroughIsListedAgainOnlyAfterAChange) {
  const std::string bare = Store::newUid();
  // Applying an entry that carries no document state creates a draft that is on the service but
  // has none locally.
  RemoteDoc entry{bare, "Bare"};
  entry.updatedAt = "2024-05-01T10:00:00Z";
  ASSERT_TRUE(store().applyRemote(entry).ok);
  save("local", "Local", "x");  // never sent: listed whatever the page did
  raw().exec("UPDATE docs SET y_state = NULL, updated_at = 1 WHERE uid = 'local'");
  save("lagging", "Lagging", "x");  // has a state; the mark is not for it
  raw().exec(
      "UPDATE docs SET on_server = 1, snap_seq = 0, y_seq = 3, updated_at = 2 WHERE uid "
      "= 'lagging'");
  // Newest first: the entry's date is far later than the times 2 and 1 given to the other two.
  const std::vector<std::string> all{bare, "lagging", "local"};
  ASSERT_EQ(store().needingSync(), all);

  // All three are marked, but only the bare draft drops out; the others are listed for reasons
  // that the mark does not cover.
  ASSERT_TRUE(store().markStateChecked(all));
  EXPECT_EQ(store().needingSync(), (std::vector<std::string>{"lagging", "local"}));
  EXPECT_EQ(store().needingSync(), (std::vector<std::string>{"lagging", "local"}));  // stays out

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a change from the service", [&] { ASSERT_TRUE(store().applyRemote(entry).ok); }},
      {"an unsent update", [&] { ASSERT_TRUE(store().addPending(bare, "c", 1, Bytes{1})); }},
      {"its text written anew",
       [&] { ASSERT_TRUE(store().createDoc(bare, "Bare", "{}", "", 0, std::nullopt)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An update left by an earlier case would keep the draft listed whatever the mark says.
    raw().exec("DELETE FROM pending");
    ASSERT_TRUE(store().markStateChecked({bare}));
    ASSERT_EQ(store().needingSync(), (std::vector<std::string>{"lagging", "local"}));
    c.change();
    EXPECT_EQ(store().needingSync(), all);
  }
}

TEST_F(OutboxTest, CatchUpResetsTheCursorOnceForOldFieldVersions) {
  struct Case {
    std::optional<std::string> fields;
    bool resets;
  };
  // The version must read as a whole number of at least 6, with a leading plus allowed. "6x" is
  // not a number and resets like an absent value, while "+7" passes and stays as it was written.
  const Case cases[] = {{std::nullopt, true}, {"", true},   {"abc", true}, {"5", true},
                        {"+5", true},         {"6", false}, {"+7", false}, {"6x", true}};
  for (const auto& c : cases) {
    raw().exec("DELETE FROM kv");
    if (c.fields) {
      ASSERT_TRUE(store().setKv("fields", *c.fields));
    }
    ASSERT_TRUE(store().setKv("cursor", "812"));
    ASSERT_TRUE(store().catchUpNewFields());
    EXPECT_EQ(store().kv("cursor"), c.resets ? "0" : "812") << c.fields.value_or("(absent)");
    // The stored version is read only where nothing resets, so the case without one never reaches
    // it.
    EXPECT_EQ(store().kv("fields"), c.resets ? "6" : *c.fields);
  }
}

}  // namespace
}  // namespace tvn::testing
