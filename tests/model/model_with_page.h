// A model started on a private home with a fake editor page, recording what it asks of the
// application (the appearance, the launch picture), and signing in with a fake keyring.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/wait.h"
#include "../common/fake_page.h"
#include "../common/temp_home.h"
#include "account/account.h"
#include "model/app_model.h"
#include "platform/keyring_fake.h"

namespace tvn::testing {

class ModelWithPage : public ::testing::Test {
 protected:
  // Each test starts signed out, and leaves no account in the keyring for later tests.
  void SetUp() override {
    Account::useKeyring(std::make_shared<FakeKeyring>());
    startModel();
  }
  void TearDown() override {
    model_.reset();
    Account::useKeyring(std::make_shared<FakeKeyring>());
  }

  void startModel() {
    ModelServices services;
    services.makeEditor = [this](const BootInputs&, auto, PageLinks links) {
      auto page = std::make_unique<FakePage>(std::move(links));
      page_ = page.get();
      return page;
    };
    services.applyAppearance = [this](const std::string& appearance) {
      appearances_.push_back(appearance);
    };
    services.snapshotForQuit = [this](auto done) {
      ++snapshots_;
      done(snapshotPng_, 800, 600);
    };
    model_ = std::make_unique<AppModel>(std::move(services));
  }

  // Signs the model in as the given grant's account; requests carry its token.
  void signIn(const std::string& token, int64_t userId = 1) {
    AccountInfo info{token, 1, userId, "Ada", "ada@example.com"};
    Account::useKeyring(std::make_shared<FakeKeyring>(info.toJson()));
    model_->sync.account = info;
  }

  // Lets the main loop run for a while.
  static void runFor(int ms) {
    auto until = g_get_monotonic_time() + ms * 1000;
    runUntil([&] { return g_get_monotonic_time() >= until; });
  }

  TempHome home_;
  FakePage* page_ = nullptr;
  std::unique_ptr<AppModel> model_;
  std::vector<std::string> appearances_;
  int snapshots_ = 0;
  std::optional<std::string> snapshotPng_;
};

}  // namespace tvn::testing
