// Signing in keeps each draft's last-edited time: the drafts written while signed out move into
// the account's database and reach the service through the page's document exchange, and
// neither the move, nor the page's saves of the service's numbers, nor the service's own stamp
// on the bodies it took makes old words new.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sync_machines.h"

namespace tvn {
namespace {

using testing::finish;
using testing::Machine;
using testing::SyncAccount;

class SignInTimes : public SyncAccount {
 protected:
  // The machines start signed out; the account signs in later, as a user does.
  void SetUp() override {
    SyncAccount::SetUp();
    finish(Account::clear());
  }
};

TEST_F(SignInTimes, DraftsWrittenSignedOutKeepTheirTimesThroughSignInAndSync) {
  machines.push_back(std::make_unique<Machine>(home, "m", service));
  Machine& m = *machines.back();
  ASSERT_FALSE(m.model->sync.account());
  const std::string open = Store::newUid(), other = Store::newUid();
  m.type(open, "Open one");
  m.type(other, "Other one");
  m.exec("UPDATE docs SET created_at = 1500000000, updated_at = 1600000000 WHERE uid = '" + open +
         "'");
  m.exec("UPDATE docs SET created_at = 1500000000, updated_at = 1600000100 WHERE uid = '" + other +
         "'");
  m.model->library.reloadList();
  m.model->navigation.open(open);  // the draft in the editor while signing in
  const std::string signedOutFile = m.model->store->url().string();

  ASSERT_FALSE(finish(Account::save(info)));
  finish(m.model->sync.adopt(info));
  m.settle();  // the first run, which sends both bodies through the page
  ASSERT_NE(m.model->store->url().string(), signedOutFile);
  EXPECT_EQ(state()["docs"].size(), 2u) << "both drafts reached the service";
  m.run();  // pulls the drafts back as the service stamped them
  m.run();

  for (const auto& [uid, time] : {std::pair{open, 1600000000}, std::pair{other, 1600000100}}) {
    SCOPED_TRACE(uid);
    auto row = m.model->store->rowFor(uid);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->updatedAt, time);
    EXPECT_EQ(row->createdAt, 1500000000);
    EXPECT_TRUE(m.integer("SELECT on_server FROM docs WHERE uid = '" + uid + "'"));
  }
  std::vector<std::string> order;
  for (const auto& d : m.model->library.docs()) order.push_back(d.uid);
  EXPECT_EQ(order, (std::vector<std::string>{other, open}));

  // An edit of the open draft is stamped as ever.
  m.type(open, "Open one, edited");
  EXPECT_GT(m.model->store->rowFor(open)->updatedAt, 1700000000);
  EXPECT_EQ(m.model->library.docs().front().uid, open);
}

}  // namespace
}  // namespace tvn
