// The main window as the application makes it, with the real model, web view and stand-in
// page, on a private home, shown once the page has loaded: the fixture of the window tests.
// It is ShownMainWindow made and shown for each test, with a menu of one entry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <giomm/menu.h>
#include <nlohmann/json.hpp>

#include "../common/temp_home.h"
#include "gui_support.h"
#include "model/app_model.h"
#include "shown_main_window.h"
#include "views/window/main_window.h"

namespace tvn::test {

// The window as the application makes it, on a private home, once the page has loaded.
class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto menu = Gio::Menu::create();
    menu->append("Bold", "win.nothing");
    shown_ = std::make_unique<ShownMainWindow>(menu);
    model_ = shown_->model.get();
    window_ = shown_->window.get();
    ASSERT_TRUE(shown_->present());
  }

  void TearDown() override {
    model_ = nullptr;
    window_ = nullptr;
    shown_.reset();
  }

  // A draft in the store and the list.
  std::string addDraft(const std::string& title, bool archived) {
    std::string uid = Store::newUid();
    model_->store->saveDoc(uid, title, Bytes{1}, 1, 1, title, 1, std::nullopt, false);
    if (archived) model_->store->setMeta(uid, "archived", true, 1);
    model_->library.reloadList();
    return uid;
  }

  // A stored draft holding this page content (a paragraph per line of the title first, as
  // the page saves it), opened in the window once the page shows it.
  ::testing::AssertionResult openStored(const std::string& title, const std::string& html) {
    std::string uid = Store::newUid();
    std::string state = nlohmann::json{{"type", "doc"}, {"html", html}}.dump();
    model_->store->saveDoc(uid, title, Bytes(state.begin(), state.end()), 0, 0, "", 1,
                           std::nullopt, false);
    model_->library.reloadList();
    model_->navigation.open(uid);
    // The list row carries the title at once; the page has the draft once its text shows.
    auto shows = [&] {
      auto text = test::wait(shown_->host->call("document.getElementById('editor').textContent", {}));
      return text && text->is_string() && text->get<std::string>().starts_with(title);
    };
    if (!test::runUntil([&] { return model_->navigation.liveTitle() == title && shows(); }))
      return ::testing::AssertionFailure() << "the page never showed " << title;
    return ::testing::AssertionSuccess();
  }

  bool settles() {
    return test::runUntil([] { return !g_main_context_pending(nullptr); }, 2000);
  }

  testing::TempHome home_;
  std::unique_ptr<ShownMainWindow> shown_;
  // The shown window's model and window, by the names the tests use; its editor host, which
  // the model may make again, is `shown_->host`.
  AppModel* model_ = nullptr;
  MainWindow* window_ = nullptr;
};

}  // namespace tvn::test
