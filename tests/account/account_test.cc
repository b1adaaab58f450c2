/*
 * Checks how an account is kept between runs: the profile without its token in the settings, the
 * whole record in the keyring, and the token cached in memory. Table-driven tests cover the JSON
 * form, the choice of server address and the file name derived from user and service. The storage
 * tests then load, save and clear accounts against a fake keyring that counts its reads, which
 * shows whether a token came from the cache. Account's server and keyring are shared by the whole
 * process, so the fixture sets both before each storage test. Where timing matters, a wrapping
 * keyring notes the reading thread or holds a read open while the test turns the main loop.
 */
#include "account/account.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../common/temp_home_fixture.h"
#include "base/diag.h"
#include "platform/defaults.h"
#include "platform/keyring_fake.h"
#include "../common/wait.h"

namespace tvn {
namespace {

using testing::finish;
using testing::runUntil;

const AccountInfo kAda{"tok-ada", 9, 42, "Ada", "ada@example.com"};

// Takes a copy, so emptying the token leaves the caller's account whole. The expected profile
// therefore still has a token field, but an empty one.
Json profileOf(AccountInfo info) {
  info.token.clear();
  return info.toJson();
}

// The keyring starts out empty. A test that needs a filled one replaces the member and must call
// useKeyring again, because Account still holds the one given here. It does so before the first
// load or token read, so that nothing from the old one is cached.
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
  // Each text breaks one rule: all five fields are required and types are not converted.
  // 18446744073709551615 is 2^64 - 1, which does not fit a signed 64-bit id and would wrap to -1
  // if it were simply cast. The last text has the right values but in an array, without names.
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

// The environment's address is tried first, then the stored one, then the built-in one. An address
// that does not parse, or that may not carry the token, only moves the choice on to the next.
TEST(AccountServer, TakesTheFirstAddressThatParsesAndMayCarryTheToken) {
  // Asking with neither address given yields the built-in one, so the table need not repeat it. It
  // has to be https, as it is the last resort.
  const std::string fallback = Account::resolveServer(std::nullopt, std::nullopt);
  EXPECT_EQ(fallback.rfind("https://", 0), 0u);
  const std::string stored = "https://stored.example";
  struct Case {
    std::optional<std::string> environment;
    std::optional<std::string> stored;
    std::string chosen;
    // An address that does not parse is passed over silently; only one that parses but may not
    // carry the token is logged.
    bool refusalLogged;
  };
  // The last case begins like a loopback address but is an ordinary host name, so comparing only
  // the start of the host would wrongly accept it.
  const Case cases[] = {
      {"https://svc.example", stored, "https://svc.example", false},
      {"http://127.0.0.1:8080", stored, "http://127.0.0.1:8080", false},
      {"http://localhost:9", stored, "http://localhost:9", false},
      {"http://[::1]:9/base", stored, "http://[::1]:9/base", false},
      {"HTTPS://Svc.Example", stored, "HTTPS://Svc.Example", false},
      {"not a url", stored, stored, false},
      {"", stored, stored, false},
      {"not a url", std::nullopt, fallback, false},
      {std::nullopt, "::nope", fallback, false},
      // Plain http elsewhere, and other schemes, would carry the token in the clear.
      {"http://svc.example", stored, stored, true},
      {"http://10.0.0.5:8080", std::nullopt, fallback, true},
      {"ftp://svc.example", std::nullopt, fallback, true},
      {std::nullopt, "http://stored.example", fallback, true},
      {"http://127.0.0.1.evil.example", std::nullopt, fallback, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    // The sink is installed for this one call, so the collected lines belong to the current case
    // alone.
    auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
    const std::string chosen = Account::resolveServer(c.environment, c.stored);
    setDiagSink(previous);
    const std::string label =
        c.environment.value_or("(none)") + " | " + c.stored.value_or("(none)");
    EXPECT_EQ(chosen, c.chosen) << label;
    EXPECT_EQ(!lines.empty(), c.refusalLogged) << label;
    for (const auto& line : lines) {
      EXPECT_NE(line.find("is refused"), std::string::npos) << line;
      EXPECT_EQ(line.find("svc.example"), std::string::npos) << "the address is not logged";
    }
  }
}

TEST(AccountInfoKey, IsASafeFileNameOfUserAndServiceWithItsPort) {
  struct Case {
    std::string server;
    std::int64_t userId;
    std::string key;
  };
  const Case cases[] = {
      {"https://tavrin.app", 42, "u42-tavrin.app"},
      {"https://h.example:8443/base", 42, "u42-h.example-8443"},
      {"http://127.0.0.1:8080", 1, "u1-127.0.0.1-8080"},
      {"http://127.0.0.1:8081", 1, "u1-127.0.0.1-8081"},  // another service, another file
      {"http://[::1]:9", 3, "u3-1-9"},
      {"https://a_b%2F..%2Fc.example", 5, "u5-ab..c.example"},
      {"https://%2F%2F", 6, "u6-server"},
      {"file:///srv/tavrin", 7, "u7-server"},
      {"https://x.example", -2, "u-2-x.example"},
  };
  AccountInfo info = kAda;
  for (const auto& c : cases) {
    // key() uses the server in force when it is called, so the address must be set first.
    Account::useServer(c.server);
    info.userId = c.userId;
    EXPECT_EQ(info.key(), c.key) << c.server;
    EXPECT_EQ(info.key().find('/'), std::string::npos) << c.server;
  }
}

TEST_F(AccountStorage, LoadReturnsTheProfileAndWarmsTheTokenCacheInTheBackground) {
  // With a profile in the settings, load() can answer at once without waiting for the keyring. The
  // token it returns is empty because the profile holds none.
  Defaults::setJson("account.profile", profileOf(kAda));
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  Account::useKeyring(keyring);

  auto loaded = Account::load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->token, "");
  EXPECT_EQ(loaded->userId, 42);
  // The read happens in the background, so the main loop is turned until it is counted. If it is
  // still finishing when token() is called, token() has to share it, as the count must stay at 1.
  runUntil([&] { return keyring->reads() == 1; });
  EXPECT_EQ(keyring->reads(), 1);
  EXPECT_EQ(Account::token(), "tok-ada");
  EXPECT_EQ(keyring->reads(), 1);  // served from the cache
}

// Records whether the keyring was read on the main loop's thread.
class WatchedKeyring final : public Keyring {
 public:
  explicit WatchedKeyring(std::shared_ptr<FakeKeyring> inner) : inner_(std::move(inner)) {}
  std::optional<Json> read() override {
    // True only on the thread that owns the default context, so the test must acquire that context
    // for this to mean anything.
    if (g_main_context_is_owner(g_main_context_default())) readOnMainThread = true;
    return inner_->read();
  }
  Task<bool> write(Json record) override { return inner_->write(std::move(record)); }
  Task<void> remove() override { return inner_->remove(); }
  // Atomic because the read that sets it may run on another thread than the test that checks it.
  std::atomic<bool> readOnMainThread = false;

 private:
  std::shared_ptr<FakeKeyring> inner_;
};

TEST_F(AccountStorage, FirstRunWithoutProfileRestoresFromTheKeyringOnceOffTheMainThread) {
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  auto watched = std::make_shared<WatchedKeyring>(keyring);
  Account::useKeyring(watched);
  // The main loop is owned here, as while the application runs.
  auto context = g_main_context_default();
  // Without an owner, the ownership test in WatchedKeyring would be false on any thread, and the
  // check below would pass without proving anything.
  ASSERT_TRUE(g_main_context_acquire(context));

  std::optional<AccountInfo> restored;
  // Without a profile load() returns nothing at once; the account arrives later through the
  // callback, after the keyring has been read.
  EXPECT_FALSE(Account::load([&](AccountInfo info) { restored = std::move(info); }));
  // Already set before the callback has run: the restore counts as tried from its start, whatever
  // it finds.
  EXPECT_EQ(Defaults::getBool("account.checked"), true);
  runUntil([&] { return restored.has_value(); });
  g_main_context_release(context);
  EXPECT_EQ(restored, kAda);
  EXPECT_FALSE(watched->readOnMainThread);
  EXPECT_EQ(Defaults::getJson("account.profile"), profileOf(kAda));  // never the token
  // The restore also fills the token cache, so this call leaves the count at one read.
  EXPECT_EQ(Account::token(), "tok-ada");
  EXPECT_EQ(keyring->reads(), 1);
}

// Gives what its keyring held when a read began, once the test lets the read end.
class GatedKeyring final : public Keyring {
 public:
  explicit GatedKeyring(std::shared_ptr<FakeKeyring> inner) : inner_(std::move(inner)) {}
  std::optional<Json> read() override {
    // The record is taken before the wait, so a save made meanwhile does not change what this read
    // returns. That is the stale result the test needs.
    auto record = inner_->read();
    // Set only after the record is taken. Once a test sees it, the old account is certain to be
    // the one held back.
    reading = true;
    opened_.wait();
    return record;
  }
  Task<bool> write(Json record) override { return inner_->write(std::move(record)); }
  Task<void> remove() override { return inner_->remove(); }
  // May be called once per object; a second set_value on the same promise throws.
  void open() { gate_.set_value(); }
  std::atomic<bool> reading = false;

 private:
  std::shared_ptr<FakeKeyring> inner_;
  std::promise<void> gate_;
  // Must be declared after gate_, since members are initialised in order and this one comes from
  // the promise. Being shared, it lets several reads wait on the same gate.
  std::shared_future<void> opened_ = gate_.get_future().share();
};

// The first run's read of a slow keyring is still under way when the user signs in to
// another account: the account it read, no longer the keyring's, does not replace it.
TEST_F(AccountStorage, ASignInWhileTheFirstRunReadsTheKeyringIsKept) {
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  auto gated = std::make_shared<GatedKeyring>(keyring);
  Account::useKeyring(gated);
  std::optional<AccountInfo> restored;
  EXPECT_FALSE(Account::load([&](AccountInfo info) { restored = std::move(info); }));
  runUntil([&] { return gated->reading.load(); });

  const AccountInfo bob{"tok-bob", 3, 7, "Bob", "bob@example.com"};
  // Finishes while the first read is still blocked, so a save must not wait for that read.
  EXPECT_FALSE(finish(Account::save(bob)));
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  gated->open();
  // The dropped restore is expected to log a line, which tells the test that the late read has
  // been dealt with. Waiting for the callback too makes a wrong restore fail quickly instead of
  // running out the wait.
  runUntil([&] { return restored.has_value() || !lines.empty(); });
  setDiagSink(previous);
  // The text after the check is evaluated only if it fails, so restored is not dereferenced while
  // empty.
  EXPECT_FALSE(restored) << restored->name;
  EXPECT_EQ(Account::token(), "tok-bob");
  EXPECT_EQ(Defaults::getJson("account.profile"), profileOf(bob));
  EXPECT_EQ(keyring->record(), bob.toJson());
}

TEST_F(AccountStorage, LaterRunsWithoutProfileStaySignedOutWithoutAskingTheKeyring) {
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  Account::useKeyring(keyring);
  // The flag without a profile stands for a user who is signed out after an earlier start, so the
  // keyring must be left alone even though it holds an account.
  Defaults::setBool("account.checked", true);
  EXPECT_FALSE(Account::load());
  EXPECT_EQ(keyring->reads(), 0);

  // A first run with an empty keyring marks the restore as tried all the same.
  Defaults::remove("account.checked");
  Account::useKeyring(std::make_shared<FakeKeyring>());
  EXPECT_FALSE(Account::load([](AccountInfo) {}));
  EXPECT_EQ(Defaults::getBool("account.checked"), true);
}

TEST_F(AccountStorage, AnUnreadableProfileCountsAsNone) {
  Defaults::setJson("account.profile", Json{{"userId", 42}});
  // Marks the restore as tried, so load() has only the incomplete profile to go by.
  Defaults::setBool("account.checked", true);
  EXPECT_FALSE(Account::load());
}

TEST_F(AccountStorage, SaveKeepsTheTokenInTheKeyringOnlyAndClearForgetsIt) {
  EXPECT_FALSE(finish(Account::save(kAda)));
  EXPECT_EQ(keyring->record(), kAda.toJson());
  EXPECT_EQ(Defaults::getJson("account.profile"), profileOf(kAda));
  EXPECT_EQ(Account::token(), "tok-ada");
  // save() put the token into the cache itself, so reading it back needed no keyring.
  EXPECT_EQ(keyring->reads(), 0);
  // Settings may still be only in memory, so they are written out before the file is read.
  Defaults::flush();
  std::ifstream file(Defaults::file());
  std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Finding the address proves that the profile reached the file; without that, the missing token
  // below would prove nothing.
  EXPECT_NE(written.find("ada@example.com"), std::string::npos);
  EXPECT_EQ(written.find("tok-ada"), std::string::npos);

  // Set by hand because this test has not called load(). clear() must leave it set, or the next
  // start would go to the keyring for an account again.
  Defaults::setBool("account.checked", true);
  EXPECT_FALSE(finish(Account::clear()));
  EXPECT_FALSE(keyring->record());
  EXPECT_FALSE(Defaults::getJson("account.profile"));
  EXPECT_EQ(Defaults::getBool("account.checked"), true);
  EXPECT_FALSE(Account::token());
  EXPECT_FALSE(Account::load());  // the next start: signed out
}

TEST_F(AccountStorage, WithoutAKeyringSavingFailsAndTheAccountStaysSignedOut) {
  // An unreachable keyring cannot take the record. The profile must then stay unwritten too, or
  // the next start would show an account that has no token.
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
  // Finding no token is not cached, so two calls make two reads.
  EXPECT_EQ(keyring->reads(), 2);

  // An item that appears later (another sign-in of this installation) is then found.
  EXPECT_TRUE(finish(keyring->write(kAda.toJson())).value);
  EXPECT_EQ(Account::token(), "tok-ada");
  EXPECT_EQ(Account::token(), "tok-ada");
  // The third read found the token and cached it; the fourth call was answered from the cache.
  EXPECT_EQ(keyring->reads(), 3);
}

TEST_F(AccountStorage, ConcurrentFirstReadsShareOneKeyringRead) {
  keyring = std::make_shared<FakeKeyring>(kAda.toJson());
  Account::useKeyring(keyring);
  // Sized before the threads start, so the references they hold stay valid. Each thread writes
  // only its own slot, so no lock is needed, and the slots are read after the joins.
  std::vector<std::optional<std::string>> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = Account::token(); });
  for (auto& thread : threads) thread.join();
  for (const auto& token : seen) EXPECT_EQ(token, "tok-ada");
  // Whichever thread comes first reads the keyring; the other seven must wait for its result or
  // find it cached, not start reads of their own.
  EXPECT_EQ(keyring->reads(), 1);
}

}  // namespace
}  // namespace tvn
