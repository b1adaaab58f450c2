// The desktop-search queue: what the indexer reads from it, and how it takes rows away and
// refills it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace tvn::testing {
namespace {

using Uids = std::vector<std::string>;

class SpotQueueTest : public StoreTest {
 protected:
  Uids queued() { return raw().column("SELECT uid FROM spot_queue ORDER BY seq"); }
};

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
  EXPECT_EQ(item->plain, " \n ");
  EXPECT_EQ(item->row.title, "x");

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
  save("a", "A again", "x");  // queued again while its batch was being indexed

  EXPECT_TRUE(store().spotTake(batch));
  EXPECT_EQ(queued(), (Uids{"c", "a"}));
  EXPECT_TRUE(store().spotTake(batch)) << "rows already gone are no failure";
  EXPECT_TRUE(store().spotTake({}));
  EXPECT_EQ(queued(), (Uids{"c", "a"}));
}

TEST_F(SpotQueueTest, RequeueingAllQueuesEveryDraftOnceInTheOrderOfTheTable) {
  save("a", "A", "x");
  save("b", "B", "y");
  save("t", "T", "z");
  raw().exec("UPDATE docs SET deleted_at = 1 WHERE uid = 't'");
  raw().exec("DELETE FROM spot_queue");
  raw().exec("INSERT INTO spot_queue (uid) VALUES ('gone-long-ago')");
  const auto last = raw().integer("SELECT MAX(seq) FROM spot_queue");

  EXPECT_TRUE(store().spotRequeueAll());
  EXPECT_EQ(queued(), (Uids{"a", "b", "t"})) << "trashed drafts too, so the drain removes them";
  EXPECT_GT(raw().integer("SELECT MIN(seq) FROM spot_queue"), last);
}

TEST_F(SpotQueueTest, RequeueingOneMovesItToTheEnd) {
  save("a", "A", "x");
  save("b", "B", "y");
  EXPECT_TRUE(store().spotRequeue("a"));
  EXPECT_TRUE(store().spotRequeue("gone"));
  EXPECT_EQ(queued(), (Uids{"b", "a", "gone"}));
}

}  // namespace
}  // namespace tvn::testing
