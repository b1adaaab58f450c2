// Browser sign-in against the stand-in service: the callback checked against the attempt,
// the code exchanged, and nothing kept unless all of it succeeded.
#include <glib.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../common/temp_home_fixture.h"
#include "account/account.h"
#include "platform/defaults.h"
#include "platform/keyring_fake.h"
#include "../common/sign_in_browser.h"
#include "../common/wait.h"

namespace tvn {
namespace {

using testing::pageBrowser;
using testing::runUntil;

// What one sign-in attempt ended with: the account, or the code of what it threw
// ("window: ..." for the browser's own error).
struct Attempt {
  // Filled only when signIn returned an account; after an exception it stays empty and error says
  // why.
  std::optional<AccountInfo> info;
  std::string error;
};

// Turns the coroutine into a plain call. Everything the coroutine needs is passed as a parameter,
// not captured, because the lambda object is gone after the statement while the coroutine may
// still be suspended. The references to out and over stay valid because this function waits for
// the end before it returns.
Attempt attempt(WebAuth browser) {
  Attempt out;
  bool over = false;
  auto waiter = [](WebAuth b, Attempt& o, bool& flag) -> Task<void> {
    try {
      o.info = co_await Account::signIn(std::move(b));
    } catch (const Account::APIError& e) {
      o.error = e.code;
    } catch (const WebAuthError& e) {
      o.error = std::string("window: ") + e.what();
    }
    // Reached after success and after both handled exceptions, so a refused attempt ends the wait
    // as well.
    flag = true;
  }(std::move(browser), out, over);
  runUntil([&] { return over; });
  EXPECT_TRUE(over);
  return out;
}

// A browser that shows no page and returns the given callback whatever address it is asked for.
// The coroutine reads callback from the lambda object, so the WebAuth must outlive the coroutine's
// run.
WebAuth answering(std::optional<std::string> callback) {
  return [callback](std::string) -> Task<std::optional<std::string>> { co_return callback; };
}

class SignIn : public TempHome {
 protected:
  // The temporary home comes first, so that the account set up afterwards works inside it. The
  // server and keyring are set through static calls and outlast the test object.
  void SetUp() override {
    TempHome::SetUp();
    Account::useServer(service.url());
    Account::useKeyring(keyring);
  }
  void TearDown() override {
    // Replaces the keyring with an empty one, so the record saved by this test is not seen by the
    // next.
    Account::useKeyring(std::make_shared<FakeKeyring>());
    TempHome::TearDown();
  }

  // Nothing of an account was kept anywhere.
  void expectNothingKept() {
    // An account leaves traces in three places: the keyring record, the profile in the defaults
    // and the token that Account hands out. All three must be empty.
    EXPECT_FALSE(keyring->record());
    EXPECT_FALSE(Defaults::getJson("account.profile"));
    EXPECT_FALSE(Account::token());
  }

  testing::StandInService service;
  // Shared with Account, so the test can look at the record and count the writes behind its back.
  std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
};

TEST_F(SignIn, TheServicesCallbackIsExchangedAndTheAccountSaved) {
  std::vector<std::string> shown;
  // Empties the request log, so the exchange counted below is this attempt's own.
  service.control("DELETE", "requests");
  Attempt result = attempt(pageBrowser({}, &shown));
  ASSERT_TRUE(result.info) << result.error;
  EXPECT_EQ(result.info->userId, 1);
  EXPECT_EQ(result.info->name, "Test User");
  EXPECT_EQ(result.info->email, "test@tavrin.test");
  EXPECT_GT(result.info->device, 0);
  EXPECT_FALSE(result.info->token.empty());
  EXPECT_EQ(keyring->record(), result.info->toJson());
  // The profile in the defaults is the same account with its token blanked; the token itself is
  // stored only in the keyring record.
  AccountInfo profile = *result.info;
  profile.token.clear();
  EXPECT_EQ(Defaults::getJson("account.profile"), profile.toJson());
  EXPECT_EQ(Account::token(), result.info->token);

  // The page was asked with one state of the attempt's alphabet and length.
  ASSERT_EQ(shown.size(), 1u);
  const std::string prefix = service.url() + "/app/auth?state=";
  // rfind from position 0 matches only at the very start, which makes this a starts-with test.
  ASSERT_EQ(shown[0].rfind(prefix, 0), 0u) << shown[0];
  const std::string state = shown[0].substr(prefix.size());
  EXPECT_EQ(state.size(), 24u);
  // The alphabet has 32 signs, without l, o, 0 and 1, so each carries up to 5 bits and a state of
  // 24 signs up to 120.
  EXPECT_EQ(state.find_first_not_of("abcdefghijkmnpqrstuvwxyz23456789"), std::string::npos);

  // The exchange named this computer and the platform the service expects.
  Json exchanges = Json::array();
  // Kept in a variable because the loop refers into it; looping straight over a part of the
  // returned temporary would leave a dangling reference.
  const Json log = service.control("GET", "requests");
  for (const auto& r : log["requests"]) {
    if (r["path"] == "/api/v1/devices/exchange") exchanges.push_back(r);
  }
  ASSERT_EQ(exchanges.size(), 1u);
  // The log holds the request body as text inside its own JSON, so it is parsed a second time.
  Json body = Json::parse(exchanges[0]["body"].get<std::string>());
  EXPECT_EQ(body["platform"], "mac");
  EXPECT_EQ(body["name"], g_get_host_name());
  EXPECT_FALSE(exchanges[0]["headers"].contains("authorization"));
}

TEST_F(SignIn, CallbacksThatDoNotBelongToTheAttemptAreRejectedAndNothingIsKept) {
  struct Case {
    const char* name;
    WebAuth browser;
    const char* error;
  };
  // The earlier attempt's state has the right length and alphabet, so nothing but comparing it
  // with this attempt's own state can reject it.
  const Case cases[] = {
      {"another state", pageBrowser("other_state"), "bad_callback"},
      {"no state", pageBrowser("no_state"), "bad_callback"},
      {"a code without value", pageBrowser("no_code"), "bad_callback"},
      {"no query at all", answering("tavrin://auth"), "bad_callback"},
      {"an earlier attempt's state",
       answering("tavrin://auth?state=abcdefghijkmnpqrstuvwxyz&code=c"), "bad_callback"},
      {"the session ended with nothing", answering(std::nullopt), "cancelled"},
      {"the window refused and closed", pageBrowser("refuse"),
       "window: the page sent no callback (403)"},
  };
  for (const auto& c : cases) {
    Attempt result = attempt(c.browser);
    EXPECT_FALSE(result.info) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
    // Checked after every case, so that a later attempt cannot cover up what an earlier one left.
    expectNothingKept();
  }
  // No device was made for any of them.
  EXPECT_TRUE(service.control("GET", "state")["devices"].empty());
}

TEST_F(SignIn, AReplyWithoutTokenOrAKeyringThatRefusesKeepsNothing) {
  // The reply looks like a success, with status 200, a device and a user; only the token is
  // missing.
  Json rule{{"path", "/api/v1/devices/exchange"},
            {"status", 200},
            {"text", R"({"device": 4, "user": {"id": 1, "name": "N"}})"},
            {"type", "application/json"}};
  service.control("POST", "fail", rule);
  EXPECT_EQ(attempt(pageBrowser()).error, "no_token");
  expectNothingKept();

  keyring->setReachable(false);
  EXPECT_EQ(attempt(pageBrowser()).error, "no_keyring");
  expectNothingKept();
  // One write over both attempts: the first stopped at the missing token before reaching the
  // keyring, the second tried to save and was refused.
  EXPECT_EQ(keyring->writes(), 1);
}

TEST(SignInCallback, OnlyTheFirstStateAndCodeCount) {
  const std::string s = "abcdefghijkmnpqrstuvwxyz";
  struct Case {
    std::string callback;
    std::optional<std::string> code;  // nothing: "bad_callback"
  };
  // For each key the first occurrence decides, even if a later one would match: "state=other"
  // followed by the right state is rejected. Values are percent-decoded, so "a%20b" gives "a b",
  // and whatever follows "#" is not part of the query. A key without "=" counts as absent, unlike
  // one with an empty value.
  const Case cases[] = {
      {"tavrin://auth?state=" + s + "&code=c1", "c1"},
      {"tavrin://auth?code=c1&state=" + s, "c1"},
      {"tavrin://auth?state=" + s + "&code=", ""},  // an empty value is still a value
      {"tavrin://auth?state=" + s + "&code", std::nullopt},
      {"tavrin://auth?state=" + s + "&state=other&code=c", "c"},
      {"tavrin://auth?state=other&state=" + s + "&code=c", std::nullopt},
      {"tavrin://auth?state=" + s + "&code=a%20b&code=x", "a b"},
      {"tavrin://auth?state=" + s + "&code=c#state=x", "c"},
      {"tavrin://auth?state&code=c", std::nullopt},
      {"tavrin://auth?state=" + s, std::nullopt},
      {"tavrin://auth?code=c", std::nullopt},
  };
  for (const auto& c : cases) {
    try {
      // Covers both outcomes: a code returned where none is expected is unequal to the empty
      // optional, and an exception where a code is expected fails in the handler.
      EXPECT_EQ(Account::callbackCode(c.callback, s), c.code) << c.callback;
    } catch (const Account::APIError& e) {
      EXPECT_FALSE(c.code) << c.callback;
      EXPECT_EQ(e.status, 0);
      EXPECT_EQ(e.code, "bad_callback");
    }
  }
}

TEST(SignInCallback, TheExchangeReplyReadsWithDefaults) {
  EXPECT_EQ(Account::accountFromExchange(Json::parse(
                R"({"token":"t","device":3.0,"user":{"id":9,"name":"N","email":"e"}})")),
            (AccountInfo{"t", 3, 9, "N", "e"}));
  EXPECT_EQ(Account::accountFromExchange(Json::parse(R"({"token":"t"})")),
            (AccountInfo{"t", 0, 0, "", ""}));
  // Mistyped values are not converted: the text "3" is no device 3 and true is no user 1. Unlike a
  // change-feed entry the reply is still read, and the empty token is what makes signIn fail with
  // "no_token".
  EXPECT_EQ(Account::accountFromExchange(
                Json::parse(R"({"token":5,"device":"3","user":{"id":true,"name":null}})")),
            (AccountInfo{"", 0, 0, "", ""}));
}

TEST(SignInWindowSteps, OnlyAPendingAttemptTakesTheCallback) {
  struct Case {
    const char* uri;
    bool pending;
    WebAuthStep step;
  };
  // The pending flag matters only for the callback scheme; web pages load either way. The scheme
  // is compared without regard to case but as a whole, so "tavrinx" is refused despite its
  // matching start.
  const Case cases[] = {
      {"tavrin://auth?state=s&code=c", true, WebAuthStep::take},
      {"TAVRIN://auth?state=s&code=c", true, WebAuthStep::take},
      {"tavrin://auth?state=s&code=c", false, WebAuthStep::refuse},
      {"https://svc.example/app/auth?state=s", true, WebAuthStep::load},
      {"http://127.0.0.1:8080/app/auth", false, WebAuthStep::load},
      {"about:blank", true, WebAuthStep::load},
      {"file:///etc/passwd", true, WebAuthStep::refuse},
      {"javascript:alert(1)", true, WebAuthStep::refuse},
      {"tavrinx://auth?code=c", true, WebAuthStep::refuse},
      {"", true, WebAuthStep::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(webAuthStep(c.uri, c.pending), c.step) << c.uri;
}

TEST(SignInState, IsFreshForEveryAttempt) {
  std::set<std::string> seen;
  // A set drops repeats, so 50 entries remain only if all 50 states differ.
  for (int i = 0; i < 50; ++i) seen.insert(Account::makeState());
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace tvn
