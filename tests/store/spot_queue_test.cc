// The desktop-search queue: what the indexer reads from it, and how it takes rows away and
// refills it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/spot_read.h"
#include "store_fixture.h"

namespace tvn::testing {
namespace {

using Uids = std::vector<std::string>;

class SpotQueueTest : public StoreTest {
 protected:
  // Reads over the raw connection, so it gives only what the store has committed, oldest entry
  // first.
  Uids queued() { return raw().column("SELECT uid FROM spot_queue ORDER BY seq"); }
};

// Of the saved drafts, only "titled" is given: one with no title and only whitespace in its text
// counts as blank, while a title alone is enough.
TEST_F(SpotQueueTest, SpotItemSkipsTrashedAndBlankDrafts) {
  save("blank", "", " \n\t\n ");
  save("titled", "x", " \n ");
  save("gone", "G", "text");
  raw().exec("UPDATE docs SET deleted_at = 1 WHERE uid = 'gone'");
  EXPECT_EQ(store().spotItem("blank"), std::nullopt);
  EXPECT_EQ(store().spotItem("gone"), std::nullopt);
  EXPECT_EQ(store().spotItem("missing"), std::nullopt);
  auto item = store().spotItem("titled");
  ASSERT_TRUE(item);
  // The text comes back untrimmed, although its whitespace doesn't count when deciding whether a
  // draft is blank.
  EXPECT_EQ(item->plain, " \n ");
  EXPECT_EQ(item->row.title, "x");

  // Three drafts were saved, so the limit cuts the list. The queue still names "blank", which
  // spotItem gives nothing for: a queued uid is no promise of a draft to index.
  auto queue = store().spotQueue(2);
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].uid, "blank");
  EXPECT_LT(queue[0].seq, queue[1].seq);
}

TEST_F(SpotQueueTest, TakingRowsLeavesADraftQueuedAgainMeanwhile) {
  save("a", "A", "x");
  save("b", "B", "y");
  save("c", "C", "z");
  auto batch = store().spotQueue(2);
  ASSERT_EQ(batch.size(), 2u);
  // This save gives "a" a new, higher seq, so the entry in the batch no longer stands for the one
  // in the queue.
  save("a", "A again", "x");  // queued again while its batch was being indexed

  EXPECT_TRUE(store().spotTake(batch));
  // Only "b" was taken. Had rows been matched by uid alone, the newer entry of "a" would be gone
  // and its new title never indexed.
  EXPECT_EQ(queued(), (Uids{"c", "a"}));
  EXPECT_TRUE(store().spotTake(batch)) << "rows already gone are no failure";
  EXPECT_TRUE(store().spotTake({}));
  EXPECT_EQ(queued(), (Uids{"c", "a"}));
}

TEST_F(SpotQueueTest, RequeueingSliceBySliceQueuesEveryDraftOnceInTheOrderOfTheTable) {
  save("a", "A", "x");
  save("b", "B", "y");
  save("t", "T", "z");
  raw().exec("UPDATE docs SET deleted_at = 1 WHERE uid = 't'");
  raw().exec("DELETE FROM spot_queue");
  raw().exec("INSERT INTO spot_queue (uid) VALUES ('b'), ('gone-long-ago')");
  // The highest seq before requeueing, to show below that new entries are numbered after it.
  const auto last = raw().integer("SELECT MAX(seq) FROM spot_queue");

  std::int64_t after = 0;
  int slices = 0;
  // Each call returns the position to go on from, and returning the same position means the table
  // is done. With three drafts and slices of 2, the calls cover a and b, then t, then nothing, so
  // two slices are counted.
  for (;;) {
    auto next = store().spotRequeueSome(after, 2);
    ASSERT_TRUE(next);
    if (*next == after) break;
    after = *next;
    ++slices;
  }
  EXPECT_EQ(slices, 2);
  // "gone-long-ago" has no row in docs, so requeueing leaves it in front; "b" was queued before
  // "a" but now follows it.
  EXPECT_EQ(queued(), (Uids{"gone-long-ago", "a", "b", "t"}))
      << "trashed drafts too, so the drain removes them; a queued draft moves behind";
  EXPECT_GT(raw().integer("SELECT seq FROM spot_queue WHERE uid = 'a'"), last);
}

// The queue's writes go through the store, which must still tell the drafts it wrote; and
// they must never set aside a page of the service's changes held open between slices.
TEST_F(SpotQueueTest, TheQueuesWritesTouchNoListedDraftAndLeaveAHeldPageAlone) {
  save("a", "A", "x");
  save("b", "B", "y");
  const auto before = store().version();
  ASSERT_TRUE(before);
  // A slice that isn't filled still returns the last rowid it reached.
  ASSERT_EQ(store().spotRequeueSome(0, 10), raw().integer("SELECT MAX(rowid) FROM docs"));
  // Takes "a", the front entry, which leaves "b" for the steps below.
  EXPECT_TRUE(store().spotTake(store().spotQueue(1)));
  auto changes = store().changesSince(*before);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->docs.empty());
  EXPECT_FALSE(changes->folders);
  EXPECT_FALSE(changes->notes);

  auto batch = store().spotQueue(10);
  Store::PageWrite page(store());
  ASSERT_TRUE(page.step([&] { return store().setKv("cursor", "5"); }));
  EXPECT_TRUE(store().pageHeld());
  // Both writes fail while the page is held, rather than joining its transaction or ending it. The
  // same batch is taken once the page is committed.
  EXPECT_FALSE(store().spotTake(batch));
  EXPECT_EQ(store().spotRequeueSome(0, 10), std::nullopt);
  EXPECT_TRUE(page.open());
  EXPECT_TRUE(page.commit(std::nullopt));
  EXPECT_FALSE(store().pageHeld());
  EXPECT_EQ(queued(), Uids{"b"});
  EXPECT_TRUE(store().spotTake(batch));
  EXPECT_TRUE(queued().empty());
}

// The indexer's reads on a connection of their own give what the store's would, as of the
// last commit to the file.
TEST_F(SpotQueueTest, AReaderOfItsOwnGivesTheQueueWithEachDraftAsTheStoreDoes) {
  save("titled", "T", "text");
  save("blank", "", "  ");
  save("gone", "G", "text");
  raw().exec("UPDATE docs SET deleted_at = 1 WHERE uid = 'gone'");
  SpotRead read(file());
  auto batch = read.batch(2);
  ASSERT_TRUE(batch);
  const auto queue = store().spotQueue(2);
  ASSERT_EQ(batch->size(), queue.size());
  // The reader gives an entry even when its draft is blank, with an empty doc, so the caller can
  // still take that row out of the queue.
  for (size_t n = 0; n < queue.size(); ++n) {
    EXPECT_EQ((*batch)[n].row, queue[n]);
    EXPECT_EQ((*batch)[n].doc, store().spotItem(queue[n].uid));
  }
  EXPECT_TRUE((*batch)[0].doc) << "titled";
  EXPECT_FALSE((*batch)[1].doc) << "blank";

  EXPECT_TRUE(store().spotTake(queue));
  // The same reader is used again without reopening, so it must not hold on to the snapshot of its
  // first batch.
  batch = read.batch(10);
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->size(), 1u) << "the store's commit is seen";
  EXPECT_EQ((*batch)[0].row.uid, "gone");
  EXPECT_FALSE((*batch)[0].doc);

  // A file that can't be read gives no batch at all, which differs from an empty queue.
  EXPECT_EQ(SpotRead(dir_.path() / "missing.sqlite").batch(10), std::nullopt);
}

TEST_F(SpotQueueTest, RequeueingOneMovesItToTheEnd) {
  save("a", "A", "x");
  save("b", "B", "y");
  EXPECT_TRUE(store().spotRequeue("a"));
  // No draft has this uid, yet it is queued all the same.
  EXPECT_TRUE(store().spotRequeue("gone"));
  EXPECT_EQ(queued(), (Uids{"b", "a", "gone"}));
}

}  // namespace
}  // namespace tvn::testing
