// The main window as the application makes it, with the real model, web view and stand-in
// page, on a private home, shown once the page has loaded: the fixture of the window tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <giomm/menu.h>

#include "../common/temp_home.h"
#include "gui_support.h"
#include "model/app_model.h"
#include "views/main_window.h"

namespace tvn::test {

// The window as the application makes it, on a private home, once the page has loaded.
class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelServices services;
    services.makeEditor = [this](const BootInputs& boot, auto current, PageLinks links) {
      auto made = std::make_unique<EditorHost>(EditorHost::Setup{boot, {}, {}}, std::move(links));
      made->bootState = std::move(current);
      host_ = made.get();
      return made;
    };
    model_ = std::make_unique<AppModel>(std::move(services));
    model_->noticeSecond = std::chrono::milliseconds(60000);  // notices stay until the test acts
    auto menu = Gio::Menu::create();
    menu->append("Bold", "win.nothing");
    window_ = std::make_unique<MainWindow>(*model_, menu);
    holder_ = std::make_unique<WebViewHost>(host_->widget());
    window_->editorPane().append(*holder_);
    window_->present();
    ASSERT_TRUE(test::runUntil([&] { return model_->navigation.editorShown(); }))
        << "the page never reported loaded";
    ASSERT_TRUE(test::runUntil([&] { return window_->get_mapped(); }));
  }

  void TearDown() override {
    if (window_) window_->hide();
    holder_.reset();
    window_.reset();
    model_.reset();
  }

  // A draft in the store and the list.
  std::string addDraft(const std::string& title, bool archived) {
    std::string uid = Store::newUid();
    model_->store->saveDoc(uid, title, Bytes{1}, 1, 1, title, 1, std::nullopt, false);
    if (archived) model_->store->setMeta(uid, "archived", true, 1);
    model_->library.reloadList();
    return uid;
  }

  bool settles() {
    return test::runUntil([] { return !g_main_context_pending(nullptr); }, 2000);
  }

  testing::TempHome home_;
  std::unique_ptr<AppModel> model_;
  EditorHost* host_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<WebViewHost> holder_;
};

}  // namespace tvn::test
