// The Secret Service keyring. The test runner starts a private session bus with a keyring
// of the run's own; elsewhere the round trip is skipped.
#include "platform/keyring.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <string>

#include "../common/wait.h"

namespace tvn {
namespace {

using testing::finish;

std::string testService() {
  return "com.tavrin.test." + std::to_string(::getpid());
}

// The keyring of scripts/run-tests: a temporary home of its own, unlocked for the run. Any
// other keyring (a developer's login keyring) is never written by tests.
bool privateKeyring() {
  const char* run = std::getenv("TVN_TEST_KEYRING");
  const char* data = std::getenv("XDG_DATA_HOME");
  return run && *run && data && std::string(data).starts_with(std::string(run) + "/");
}

TEST(SecretKeyring, WritesReplacesReadsAndRemovesOneRecord) {
  if (!privateKeyring())
    GTEST_SKIP() << "writes only to the private keyring that scripts/run-tests starts";
  auto keyring = makeSecretKeyring(testService());
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  auto stored = finish(keyring->write(Json{{"token", "first"}}));
  setDiagSink(previous);
  if (!stored.value || !*stored.value) {
    GTEST_SKIP() << "no Secret Service reachable here: "
                 << (lines.empty() ? "(no reason logged)" : lines.front());
  }
  EXPECT_EQ(keyring->read(), Json({{"token", "first"}}));
  EXPECT_TRUE(finish(keyring->write(Json{{"token", "second"}})).value.value_or(false));
  EXPECT_EQ(keyring->read(), Json({{"token", "second"}}));
  EXPECT_FALSE(makeSecretKeyring(testService() + ".other")->read());  // one item per service

  EXPECT_FALSE(finish(keyring->remove()));
  EXPECT_FALSE(keyring->read());
}

TEST(SecretKeyringDeathTest, WithoutASecretServiceReadsNothingRefusesWritesAndSaysSoOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-test-bus", 1);
        auto keyring = makeSecretKeyring(testService());
        bool quiet = !keyring->read() &&
                     !finish(keyring->write(Json{{"token", "t"}})).value.value_or(true) &&
                     !keyring->read();
        std::exit(quiet ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "^\\[tvn\\] keyring: the Secret Service is not reachable \\([^\n]*\\); the account stays "
      "signed out\n$");
}

}  // namespace
}  // namespace tvn
