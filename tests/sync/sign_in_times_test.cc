// Signing in keeps each draft's last-edited time: the drafts written while signed out move into
// the account's database and reach the service through the page's document exchange, and
// neither the move, nor the page's saves of the service's numbers, nor the service's own stamp
// on the bodies it took makes old words new. Another machine signed in to the account shows
// the times of the machine that wrote the drafts, not the moment they reached the service.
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
  // A machine of its own that nobody signed in to yet; the account signs in later, as a user
  // does.
  Machine& signedOut(const std::string& name) {
    finish(Account::clear());
    machines.push_back(std::make_unique<Machine>(home, name, service));
    EXPECT_FALSE(machines.back()->model->sync.account());
    return *machines.back();
  }

  // Signs the machine in to the account and lets the first run and one more go through.
  void signIn(Machine& m) {
    ASSERT_FALSE(finish(Account::save(info)));
    finish(m.model->sync.adopt(info));
    m.settle();
    m.run();
  }

  static std::vector<std::string> order(Machine& m) {
    std::vector<std::string> uids;
    for (const auto& d : m.model->library.docs()) uids.push_back(d.uid);
    return uids;
  }
};

TEST_F(SignInTimes, DraftsWrittenSignedOutKeepTheirTimesThroughSignInAndSync) {
  Machine& m = signedOut("m");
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

TEST_F(SignInTimes, ASecondMachineShowsTheTimesOfTheMachineThatWroteTheDrafts) {
  Machine& a = signedOut("a");
  struct Written {
    std::string uid;
    int64_t created, updated;
  };
  const std::vector<Written> drafts{{Store::newUid(), 1500000000, 1600000200},
                                    {Store::newUid(), 1500000300, 1600000000},
                                    {Store::newUid(), 1500000600, 1600000100}};
  for (const auto& d : drafts) {
    a.type(d.uid, "Written " + std::to_string(d.created));
    a.exec("UPDATE docs SET created_at = " + std::to_string(d.created) +
           ", updated_at = " + std::to_string(d.updated) + " WHERE uid = '" + d.uid + "'");
  }
  a.model->library.reloadList();

  signIn(a);
  ASSERT_EQ(state()["docs"].size(), drafts.size()) << "every draft reached the service";
  Machine& b = signedOut("b");  // the data folder is the last machine's, so B comes now
  signIn(b);
  ASSERT_NE(b.model->store->url().string(), a.model->store->url().string());

  for (const auto& d : drafts) {
    SCOPED_TRACE(d.uid);
    auto row = b.model->store->rowFor(d.uid);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->createdAt, d.created);
    EXPECT_EQ(row->updatedAt, d.updated);
    EXPECT_EQ(b.body(d.uid), "Written " + std::to_string(d.created));
  }
  EXPECT_EQ(order(b), order(a));
  EXPECT_EQ(order(a), (std::vector<std::string>{drafts[0].uid, drafts[2].uid, drafts[1].uid}));
}

}  // namespace
}  // namespace tvn
