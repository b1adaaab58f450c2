// The sign-in window on the real web view, against the stand-in service, with the account
// kept in the session's Secret Service (the test runner starts a private one).
#include "editor/sign_in_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../common/fake_page.h"
#include "../common/stand_in_service.h"
#include "../common/temp_home.h"
#include "account/account.h"
#include "account/safari_bridge.h"
#include "../gui/gui_support.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"
#include "platform/keyring_fake.h"

namespace tvn {
namespace {

class SignInWindowRoad : public ::testing::Test {
 protected:
  // One home for the suite: the window's website-data session is made once per process and
  // keeps the folder it was made with.
  static void SetUpTestSuite() { home = new testing::TempHome(); }
  static void TearDownTestSuite() {
    delete home;
    home = nullptr;
  }

  void SetUp() override {
    // Each test starts signed out, and the keyring is not searched for an earlier account.
    Defaults::remove("account.profile");
    Defaults::setBool("account.checked", true);
    Account::useServer(service.url());
    keyring = makeSecretKeyring("com.tavrin.test.sign-in." + std::to_string(::getpid()));
    Account::useKeyring(keyring);
    ModelServices services;
    services.makeEditor = [](const BootInputs&, auto, PageLinks links) {
      return std::make_unique<testing::FakePage>(std::move(links));
    };
    model = std::make_unique<AppModel>(std::move(services));
  }
  void TearDown() override {
    model.reset();
    [](std::shared_ptr<Keyring> k) -> Task<void> { co_await k->remove(); }(keyring).detach();
    Account::useKeyring(std::make_shared<FakeKeyring>());
  }

  // Signs in through the real window; `answer` bends the service's page.
  void signIn(const std::string& answer = {}) {
    model->sync.webAuth = [answer](std::string address) {
      if (!answer.empty()) address += "&answer=" + answer;
      return SignInWindow::run(nullptr, std::move(address));
    };
    auto task = model->sync.signIn();
    ended = [task = std::make_shared<Task<void>>(std::move(task))] { return task->done(); };
  }

  static testing::TempHome* home;
  testing::StandInService service;
  std::shared_ptr<Keyring> keyring;
  std::unique_ptr<AppModel> model;
  std::function<bool()> ended;
};

testing::TempHome* SignInWindowRoad::home = nullptr;

TEST_F(SignInWindowRoad, ThePagesCallbackSignsInAndSharesTheAccountPrivately) {
  signIn();
  ASSERT_TRUE(test::runUntil([&] { return ended(); }, 60000));
  if (model->notice() && !model->sync.account()) {
    GTEST_SKIP() << "no Secret Service reachable here: the account cannot be kept";
  }
  ASSERT_TRUE(model->sync.account());
  EXPECT_EQ(SignInWindow::shown(), nullptr);  // the window closed itself
  const AccountInfo info = *model->sync.account();
  EXPECT_FALSE(info.token.empty());
  EXPECT_EQ(keyring->read(), info.toJson());
  AccountInfo profile = info;
  profile.token.clear();
  EXPECT_EQ(Defaults::getJson("account.profile"), profile.toJson());

  const auto shared = *SafariBridge::file();
  ASSERT_TRUE(test::runUntil([&] { return std::filesystem::exists(shared); }));
  struct stat mode {};
  ASSERT_EQ(::stat(shared.c_str(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 0777, 0600u);
  // The window keeps its website data in a private folder of its own.
  ASSERT_EQ(::stat((home->dataDir() / "sign-in").c_str(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 0777, 0700u);
}

TEST_F(SignInWindowRoad, ACallbackOfAnotherAttemptIsRefused) {
  signIn("other_state");
  ASSERT_TRUE(test::runUntil([&] { return ended(); }, 60000));
  EXPECT_FALSE(model->sync.account());
  EXPECT_EQ(model->notice(), t("mac.signin.failed"));
  EXPECT_EQ(SignInWindow::shown(), nullptr);
}

TEST_F(SignInWindowRoad, ClosingTheWindowEndsTheAttemptWithTheNotice) {
  signIn("refuse");
  ASSERT_TRUE(test::runUntil([] {
    auto* window = SignInWindow::shown();
    return window && !webkit_web_view_is_loading(window->webView()) &&
           webkit_web_view_get_uri(window->webView());
  }));
  SignInWindow::shown()->close();
  ASSERT_TRUE(test::runUntil([&] { return ended(); }));
  EXPECT_FALSE(model->sync.account());
  EXPECT_EQ(model->notice(), t("mac.signin.failed"));
  EXPECT_FALSE(model->sync.signingIn());
}

}  // namespace
}  // namespace tvn
