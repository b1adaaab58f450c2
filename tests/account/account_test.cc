#include "account/account.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../common/temp_home_fixture.h"
#include "platform/defaults.h"
#include "platform/keyring_fake.h"
#include "wait.h"

namespace tvn {
namespace {

using testing::finish;
using testing::runUntil;

const AccountInfo kAda{"tok-ada", 9, 42, "Ada", "ada@example.com"};

Json profileOf(AccountInfo info) {
  info.token.clear();
  return info.toJson();
}

class AccountStorage : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    Account::useServer("https://svc.example");
    Account::useKeyring(keyring);
  }

  std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
};

TEST(AccountInfoJson, RoundTripsAndRejectsIncompleteRecords) {
  EXPECT_EQ(AccountInfo::fromJson(kAda.toJson()), kAda);
  EXPECT_EQ(kAda.toJson(), Json::parse(R"({"token":"tok-ada","device":9,"userId":42,
                                            "name":"Ada","email":"ada@example.com"})"));
  const char* unreadable[] = {
      R"({"device":9,"userId":42,"name":"Ada","email":"a"})",                // no token
      R"({"token":"t","device":"9","userId":42,"name":"Ada","email":"a"})",  // mistyped
      R"({"token":"t","device":9,"userId":4.5,"name":"Ada","email":"a"})",
      R"({"token":"t","device":9,"userId":42,"name":null,"email":"a"})",
      R"({"token":"t","device":9,"userId":18446744073709551615,"name":"A","email":"a"})",
      R"(["t",9,42,"Ada","a"])",
  };
  for (const char* text : unreadable)
    EXPECT_FALSE(AccountInfo::fromJson(Json::parse(text))) << text;
}

TEST(AccountServer, TakesTheFirstAddressThatParses) {
  const std::string fallback = Account::resolveServer(std::nullopt, std::nullopt);
  EXPECT_EQ(fallback.rfind("https://", 0), 0u);
  EXPECT_EQ(Account::resolveServer("http://127.0.0.1:8080", "https://stored.example"),
            "http://127.0.0.1:8080");
  EXPECT_EQ(Account::resolveServer("not a url", "https://stored.example"),
            "https://stored.example");
  EXPECT_EQ(Account::resolveServer("", "https://stored.example"), "https://stored.example");
  EXPECT_EQ(Account::resolveServer("not a url", std::nullopt), fallback);
  EXPECT_EQ(Account::resolveServer(std::nullopt, "::nope"), fallback);
}

TEST(AccountInfoKey, FollowsTheHostOfTheServiceInForce) {
  AccountInfo info = kAda;
  Account::useServer("https://h.example:8443/base");
  EXPECT_EQ(info.key(), "u42-h.example");
  info.userId = 7;
  Account::useServer("file:///srv/tavrin");
  EXPECT_EQ(info.key(), "u7-server");
}

TEST_F(AccountStorage, LoadReturnsTheProfileAndWarmsTheTokenCacheInTheBackground) {
  Defaults::setJson("account.profile", profileOf(kAda));
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  Account::useKeyring(keyring);

  auto loaded = Account::load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->token, "");
  EXPECT_EQ(loaded->userId, 42);
  runUntil([&] { return keyring->reads() == 1; });
  EXPECT_EQ(keyring->reads(), 1);
  EXPECT_EQ(Account::token(), "tok-ada");
  EXPECT_EQ(keyring->reads(), 1);  // served from the cache
}

TEST_F(AccountStorage, FirstRunWithoutProfileRestoresFromTheKeyringOnce) {
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  Account::useKeyring(keyring);

  EXPECT_EQ(Account::load(), kAda);
  EXPECT_EQ(Defaults::getBool("account.checked"), true);
  EXPECT_EQ(Defaults::getJson("account.profile"), profileOf(kAda));  // never the token
  EXPECT_EQ(Account::token(), "tok-ada");
  EXPECT_EQ(keyring->reads(), 1);
}

TEST_F(AccountStorage, LaterRunsWithoutProfileStaySignedOutWithoutAskingTheKeyring) {
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  Account::useKeyring(keyring);
  Defaults::setBool("account.checked", true);
  EXPECT_FALSE(Account::load());
  EXPECT_EQ(keyring->reads(), 0);

  // A first run with an empty keyring marks the restore as tried all the same.
  Defaults::remove("account.checked");
  Account::useKeyring(std::make_shared<FakeKeyring>());
  EXPECT_FALSE(Account::load());
  EXPECT_EQ(Defaults::getBool("account.checked"), true);
}

TEST_F(AccountStorage, AnUnreadableProfileCountsAsNone) {
  Defaults::setJson("account.profile", Json{{"userId", 42}});
  Defaults::setBool("account.checked", true);
  EXPECT_FALSE(Account::load());
}

TEST_F(AccountStorage, SaveKeepsTheTokenInTheKeyringOnlyAndClearForgetsIt) {
  EXPECT_FALSE(finish(Account::save(kAda)));
  EXPECT_EQ(keyring->record(), kAda.toJson());
  EXPECT_EQ(Defaults::getJson("account.profile"), profileOf(kAda));
  EXPECT_EQ(Account::token(), "tok-ada");
  EXPECT_EQ(keyring->reads(), 0);
  Defaults::flush();
  std::ifstream file(Defaults::file());
  std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("ada@example.com"), std::string::npos);
  EXPECT_EQ(written.find("tok-ada"), std::string::npos);

  Defaults::setBool("account.checked", true);
  EXPECT_FALSE(finish(Account::clear()));
  EXPECT_FALSE(keyring->record());
  EXPECT_FALSE(Defaults::getJson("account.profile"));
  EXPECT_EQ(Defaults::getBool("account.checked"), true);
  EXPECT_FALSE(Account::token());
  EXPECT_FALSE(Account::load());  // the next start: signed out
}

TEST_F(AccountStorage, WithoutAKeyringSavingFailsAndTheAccountStaysSignedOut) {
  keyring->setReachable(false);
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  auto error = finish(Account::save(kAda));
  setDiagSink(previous);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->status, 0);
  EXPECT_EQ(error->code, "no_keyring");
  EXPECT_FALSE(Defaults::getJson("account.profile"));
  EXPECT_FALSE(Account::token());
  EXPECT_EQ(lines, std::vector<std::string>{
                       "[tvn] account: the keyring did not take the account; it stays signed out"});
}

TEST_F(AccountStorage, WhileSignedOutEveryTokenReadAsksTheKeyringAgain) {
  EXPECT_FALSE(Account::token());
  EXPECT_FALSE(Account::token());
  EXPECT_EQ(keyring->reads(), 2);

  // An item that appears later (another sign-in of this installation) is then found.
  EXPECT_TRUE(finish(keyring->write(kAda.toJson())).value);
  EXPECT_EQ(Account::token(), "tok-ada");
  EXPECT_EQ(Account::token(), "tok-ada");
  EXPECT_EQ(keyring->reads(), 3);
}

TEST_F(AccountStorage, ConcurrentFirstReadsShareOneKeyringRead) {
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  Account::useKeyring(keyring);
  std::vector<std::optional<std::string>> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = Account::token(); });
  for (auto& thread : threads) thread.join();
  for (const auto& token : seen) EXPECT_EQ(token, "tok-ada");
  EXPECT_EQ(keyring->reads(), 1);
}

}  // namespace
}  // namespace tvn
