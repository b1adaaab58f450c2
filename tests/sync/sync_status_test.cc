// The status the window shows says what is true: once the service has refused the token it
// stays signed-out whatever draft is opened or what the page has waiting (signing in again
// is what ends it).
#include <gtest/gtest.h>

#include <string>

#include "sync_machines.h"

namespace tvn {
namespace {

using testing::Machine;
using testing::runUntil;
using testing::SyncAccount;

using SyncStatusTruth = SyncAccount;

TEST_F(SyncStatusTruth, ARefusedTokenStaysSignedOutUntilTheUserSignsInAgain) {
  Machine& m = machine("m");
  const std::string first = Store::newUid(), second = Store::newUid();
  m.type(first, "First");
  m.type(second, "Second");
  m.model->navigation.open(first);
  fail({{"path", "/api/v1/sync/changes"}, {"status", 401}});
  m.model->sync.startSyncing();
  runUntil([&] { return m.model->sync.syncStatus() == SyncStatus::signedOut; });
  m.settle();
  const std::string signInAgain = m.model->navigation.statusText();

  m.model->navigation.open(second);  // another draft, as from the sidebar
  EXPECT_EQ(m.model->sync.syncStatus(), SyncStatus::signedOut);
  EXPECT_FALSE(m.model->sync.syncTimer);
  m.type(second, "Second, edited");  // the page keeps the edit waiting and says so
  m.page->post({{"type", "sync"}, {"uid", second}, {"state", "pending"}});
  EXPECT_EQ(m.model->sync.syncStatus(), SyncStatus::signedOut);
  EXPECT_EQ(m.model->navigation.statusText(), signInAgain);
  m.model->navigation.open(first);
  EXPECT_EQ(m.model->sync.syncStatus(), SyncStatus::signedOut);
}

}  // namespace
}  // namespace tvn
