// A model on temporary folders with a fake editor page, for tests of what the page and the
// model say to each other.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fake_page.h"
#include "model/app_model.h"
#include "temp_home.h"

namespace tvn::testing {

class ModelWithPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelServices services;
    services.makeEditor = [this](const BootInputs&, auto) {
      auto page = std::make_unique<FakePage>();
      page_ = page.get();
      return page;
    };
    model_ = std::make_unique<AppModel>(std::move(services));
  }

  TempHome home_;
  FakePage* page_ = nullptr;
  std::unique_ptr<AppModel> model_;
};

}  // namespace tvn::testing
