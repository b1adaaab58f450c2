// The feedback form's rules without its widgets: what is sent, what each failure shows,
// and that a success empties the draft only when it still holds the text that was sent.
// Then the request itself against the stand-in service.
#include "model/feedback_send.h"

#include <gtest/gtest.h>

#include "../common/wait.h"
#include "../common/fake_page.h"
#include "../common/stand_in_service.h"
#include "../common/temp_home.h"
#include "account/account.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/keyring_fake.h"

namespace tvn {
namespace {

// A sender that holds each message until the test lets it finish, with or without a failure.
struct Gate {
  // Texts in the order they reached the sender, including those never finished.
  std::vector<std::string> messages;
  // Resumes the send that is waiting. It is empty while none is, and finish() must not be called
  // then.
  std::function<void(int)> open;
  // Read by the waiting send after it is resumed; null means success.
  std::exception_ptr failure;

  // The failure is set first because release() runs the waiting send on the spot. The callback is
  // taken out and cleared before that, so a new send started from the resumed code can store its
  // own without losing it.
  void finish(std::exception_ptr with = nullptr) {
    failure = with;
    auto release = std::move(open);
    open = nullptr;
    release(0);
  }
};

// The message is recorded before the wait, so a test can see it while the send is still held. It
// is taken by value because the coroutine outlives the call that started it.
Task<void> gated(Gate* gate, std::string message) {
  gate->messages.push_back(message);
  co_await awaitCallback<int>(
      [gate](std::function<void(int)> done) { gate->open = std::move(done); });
  // Thrown from inside the coroutine, so whoever awaits it sees the failure just as if the real
  // request had thrown.
  if (gate->failure) std::rethrow_exception(gate->failure);
}

class FeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    // Put in place before the model is built, so that the tests stay away from the user's real
    // keyring.
    Account::useKeyring(std::make_shared<FakeKeyring>());
    model_ = std::make_unique<AppModel>(ModelServices{});
    send_ = std::make_shared<FeedbackSend>(
        *model_, [this](std::string message) { return gated(&gate_, std::move(message)); });
  }
  void TearDown() override {
    // The sender was built on a reference to the model, so it goes first.
    send_.reset();
    model_.reset();
    L10n::reset();
  }

  // Changes only the draft. The form's draftEdited() is not called, so a test that needs it calls
  // it itself.
  void type(const std::string& text) { model_->navigation.feedbackDraft = text; }
  const std::string& draft() { return model_->navigation.feedbackDraft(); }

  testing::TempHome home_;
  std::unique_ptr<AppModel> model_;
  std::shared_ptr<FeedbackSend> send_;
  Gate gate_;
};

TEST_F(FeedbackTest, WhiteSpaceIsNeverSent) {
  for (const char* text : {"", "   ", " \n\t\r\n "}) {
    SCOPED_TRACE(text);
    type(text);
    EXPECT_FALSE(send_->canSend());
    // Sending is tried although canSend() says no: it must explain itself with an error and not
    // just do nothing.
    send_->send();
    EXPECT_EQ(send_->error(), t("app.feedback.empty"));
    EXPECT_FALSE(send_->sending());
  }
  EXPECT_TRUE(gate_.messages.empty());
  // Typing makes the error go at once.
  send_->draftEdited();
  EXPECT_EQ(send_->error(), std::nullopt);
}

TEST_F(FeedbackTest, ASuccessSendsTheTrimmedTextAndThenEmptiesTheDraft) {
  type("  Love the log.\n\n");
  ASSERT_TRUE(send_->canSend());
  // Runs as far as the gate before returning, which is why the state can be checked right away
  // without an event loop.
  send_->send();
  EXPECT_TRUE(send_->sending());
  EXPECT_FALSE(send_->canSend());  // no second send while one is on its way
  send_->send();
  ASSERT_EQ(gate_.messages, std::vector<std::string>{"Love the log."});
  EXPECT_EQ(draft(), "  Love the log.\n\n");  // untouched until it succeeds
  gate_.finish();
  EXPECT_TRUE(send_->sent());
  EXPECT_FALSE(send_->sending());
  EXPECT_EQ(draft(), "");
}

TEST_F(FeedbackTest, TextTypedWhileSendingStays) {
  type("First thought");
  send_->send();
  // The message on its way is still the first text. On success the draft no longer matches it, so
  // emptying the draft would lose words that were never sent.
  type("First thought, and a second one");
  gate_.finish();
  EXPECT_TRUE(send_->sent());
  EXPECT_EQ(draft(), "First thought, and a second one");
}

TEST_F(FeedbackTest, EachFailureShowsItsTextAndKeepsTheDraft) {
  struct Case {
    std::exception_ptr failure;
    const char* key;
  };
  // The same status 422 leads to two different texts, so the code has to be looked at as well. A
  // server error, being offline and an exception of another type all end in the general text.
  const Case cases[] = {
      {std::make_exception_ptr(APIError(422, "empty")), "app.feedback.empty"},
      {std::make_exception_ptr(APIError(422, "too_long")), "app.feedback.too_long"},
      {std::make_exception_ptr(APIError(429, "rate_limited")), "app.feedback.limited"},
      {std::make_exception_ptr(APIError(500, "http_500")), "app.feedback.failed"},
      {std::make_exception_ptr(APIError(0, "offline")), "app.feedback.failed"},
      {std::make_exception_ptr(std::runtime_error("broken")), "app.feedback.failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    type("Please add tags");
    send_->send();
    // All cases use one sender, so each round also shows that the failure before it left the
    // sender able to start again.
    gate_.finish(c.failure);
    EXPECT_EQ(send_->error(), t(c.key));
    EXPECT_FALSE(send_->sending());
    EXPECT_FALSE(send_->sent());
    EXPECT_EQ(draft(), "Please add tags");
    EXPECT_TRUE(send_->canSend());  // the user may send again
  }
}

TEST_F(FeedbackTest, ASendOutlivesItsFormAndStillEmptiesTheDraft) {
  type("Closing right away");
  send_->send();
  // Lets go of the test's own reference while the gate still holds the message. The send must keep
  // alive what it needs to finish; the draft itself belongs to the model, which is still there.
  send_.reset();  // the sheet closed
  gate_.finish();
  EXPECT_EQ(draft(), "");
}

TEST(FeedbackRequest, GoesToTheServiceWithTheClientsDetails) {
  testing::TempHome home;
  testing::StandInService service;
  Account::useServer(service.url());
  auto grant = service.issueToken({{"name", "Ann"}});
  Account::useKeyring(std::make_shared<FakeKeyring>(
      AccountInfo{grant.token, grant.device, grant.userId, "Ann", "ann@example.com"}.toJson()));
  L10n::use("es");
  AppModel model{ModelServices{}};
  EXPECT_EQ(testing::finish(model.sendFeedback("Hola")), std::nullopt);
  // Reads back what the service received, so the checks cover the real request and not what the
  // client meant to send.
  auto state = service.control("GET", "state?user_id=" + std::to_string(grant.userId));
  ASSERT_EQ(state["feedback"].size(), 1u);
  const auto& sent = state["feedback"][0];
  EXPECT_EQ(sent["message"], "Hola");
  EXPECT_EQ(sent["client"], "mac");
  EXPECT_EQ(sent["locale"], "es");
  // Position 0 makes this a prefix test; what follows the system's name differs between machines.
  EXPECT_EQ(sent["os"].get<std::string>().rfind("Linux", 0), 0u);
  EXPECT_NE(sent["version"].get<std::string>().find(" ("), std::string::npos);
  // A refusal comes back as the service's code.
  auto refused = testing::finish(model.sendFeedback(std::string(5001, 'a')));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, "too_long");
  L10n::reset();
  // The keyring is shared by the whole process. An empty one is put back so that later tests do
  // not start with this account.
  Account::useKeyring(std::make_shared<FakeKeyring>());
}

}  // namespace
}  // namespace tvn
