// Deleting drafts for good on the service, against the stand-in service: the queue of
// deletions kept in the database until the service confirms each, across a restart, with
// failures, unknown drafts, no connection and no account.
#include <gtest/gtest.h>

#include "../common/wait.h"
#include "../common/stand_in_service.h"
#include "account/account.h"
#include "base/diag.h"
#include "library_fixture.h"
#include "model/delete_queue.h"

namespace tvn {
namespace {

using testing::finish;
using testing::Library;
using testing::uid;

class DeleteForever : public ::testing::Test {
 protected:
  void SetUp() override {
    // The address must be set before the Library is built, because the model starts out signed in.
    Account::useServer(service.url());
    grant = service.issueToken();
    info = AccountInfo{grant.token, grant.device, grant.userId, "Ann", "ann@example.com"};
    Json seed{{"user_id", grant.userId},
              {"docs", Json::array({{{"uid", uid('a')}}, {{"uid", uid('b')}}})}};
    service.control("POST", "seed", seed);
    // Signed in from the start: the model opens the account's database.
    lib = std::make_unique<Library>(std::make_shared<FakeKeyring>(info.toJson()));
    ASSERT_TRUE(lib->model->sync.account());
    ASSERT_EQ(lib->model->sync.account()->device, info.device);
    ASSERT_EQ(Account::token(), info.token);
    lib->add('a', 30);
    lib->add('b', 20);
    lib->add('c', 10, false);  // never reached the service
    lib->add('d', 5);          // thought to be there, but the service never had it
    lib->settle();
  }

  void signIn() { lib->model->sync.account = info; }
  // Builds a new DeleteQueue over the model's store for each call, so it reports what the store
  // holds, also after a restart.
  std::vector<std::string> queued() { return DeleteQueue(*lib->model->store).uids(); }
  // The deletions the service received, as "uid?query".
  std::vector<std::string> deletes() {
    std::vector<std::string> out;
    const Json log = service.control("GET", "requests");
    for (const auto& r : log["requests"]) {
      if (r["method"] != "DELETE") continue;
      std::string path = r["path"];
      // Keeps what follows the last slash: /api/v1/docs/X with query forever=1 becomes
      // "X?forever=1".
      out.push_back(path.substr(path.rfind('/') + 1) + "?" + r["query"].get<std::string>());
    }
    return out;
  }
  Json serviceDocs() { return service.control("GET", "state")["docs"]; }
  // Makes the next `count` deletions of any draft answer with `status`; later ones go through
  // again.
  void fail(int status, int count) {
    Json rule{
        {"path", "/api/v1/docs/*"}, {"method", "DELETE"}, {"status", status}, {"count", count}};
    service.control("POST", "fail", rule);
  }
  // Declared before lib, so it is destroyed after it and outlives the model that talks to it.
  testing::StandInService service;
  testing::StandInService::Grant grant;
  AccountInfo info;
  std::unique_ptr<Library> lib;
};

TEST_F(DeleteForever, TheQueueSurvivesARestartAndIsRetriedUntilTheServiceConfirms) {
  // Two refusals cover the operation's own attempt and the first retry, leaving the third attempt,
  // after the restart, to succeed.
  fail(500, 2);
  lib->model->library.deleteForeverMany({uid('a'), uid('c')});
  EXPECT_EQ(queued(), std::vector<std::string>{uid('a')});  // c never reached the service
  finish(lib->model->library.retryForeverDeletes());        // waits for the operation's own attempt
  EXPECT_EQ(deletes().size(), 1u);
  finish(lib->model->library.retryForeverDeletes());  // and tries again
  EXPECT_EQ(deletes().size(), 2u);                    // both refused
  EXPECT_EQ(queued(), std::vector<std::string>{uid('a')});
  EXPECT_TRUE(serviceDocs().contains(uid('a')));

  lib->restart();
  EXPECT_EQ(queued(), std::vector<std::string>{uid('a')});
  finish(lib->model->library.retryForeverDeletes());
  EXPECT_TRUE(queued().empty());
  EXPECT_FALSE(serviceDocs().contains(uid('a')));
  EXPECT_TRUE(serviceDocs().contains(uid('b')));
  const std::string sent = uid('a') + "?forever=1";
  // Two refused attempts and the confirmed one; c, never queued, adds no request.
  EXPECT_EQ(deletes(), (std::vector<std::string>{sent, sent, sent}));
}

TEST_F(DeleteForever, AnUnknownDraftCountsAsDeleted) {
  lib->model->library.deleteForever(uid('d'));
  finish(lib->model->library.retryForeverDeletes());
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(deletes().size(), 1u);
}

TEST_F(DeleteForever, SignedOutNothingIsSentAndTheQueueWaits) {
  lib->model->sync.account = std::nullopt;
  lib->model->library.emptyTrash();  // nothing in the trash: nothing queued
  // emptyTrash queues only what is in the trash, so both drafts are moved there first.
  lib->model->library.trashMany({uid('a'), uid('b')});
  lib->model->library.emptyTrash();
  EXPECT_EQ(queued(), (std::vector<std::string>{uid('a'), uid('b')}));
  finish(lib->model->library.retryForeverDeletes());
  EXPECT_TRUE(deletes().empty());

  signIn();
  finish(lib->model->library.retryForeverDeletes());
  EXPECT_TRUE(queued().empty());
  // Only a and b were seeded, so deleting both leaves the service with nothing.
  EXPECT_TRUE(serviceDocs().empty());
}

TEST_F(DeleteForever, WithoutAConnectionOneAttemptEndsTheRound) {
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  // Queued while signed out, so no attempt starts before the address is changed below.
  lib->model->sync.account = std::nullopt;
  lib->model->library.deleteForeverMany({uid('a'), uid('b')});
  signIn();
  Account::useServer("http://127.0.0.1:1");  // nothing listens there
  finish(lib->model->library.retryForeverDeletes());
  // The sink writes to the local `lines`, so it must be replaced before the test returns.
  setDiagSink(previous);
  Account::useServer(service.url());
  EXPECT_EQ(queued(), (std::vector<std::string>{uid('a'), uid('b')}));
  // Two deletions were queued but one failure is logged: the round stopped without trying the
  // second.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("delete forever failed") != std::string::npos;
                          }),
            1);
  finish(lib->model->library.retryForeverDeletes());
  EXPECT_TRUE(queued().empty());
}

TEST_F(DeleteForever, AFailingDraftDoesNotHoldBackTheOthers) {
  // The rule names a alone and fires once. As a is queued ahead of b, its failure comes first, and
  // b must still be sent in the same round.
  Json rule{
      {"path", "/api/v1/docs/" + uid('a')}, {"method", "DELETE"}, {"status", 500}, {"count", 1}};
  service.control("POST", "fail", rule);
  lib->model->sync.account = std::nullopt;
  lib->model->library.deleteForeverMany({uid('a'), uid('b')});
  signIn();
  finish(lib->model->library.retryForeverDeletes());
  EXPECT_EQ(queued(), std::vector<std::string>{uid('a')});
  EXPECT_FALSE(serviceDocs().contains(uid('b')));
}

}  // namespace
}  // namespace tvn
