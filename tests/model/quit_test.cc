// Quitting: the page is flushed, then a picture of the editor is saved for the next launch,
// each wait bounded, and the application is told it may go exactly once. Nothing blocks:
// the preparation returns at once and finishes on the main loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../common/wait.h"
#include "../common/fake_page.h"
#include "../common/temp_home.h"
#include "model/app_model.h"
#include "model/launch_snapshot.h"
#include "model/window_port.h"

namespace tvn {
namespace {

using testing::runUntil;

// A PNG signature and enough of a header for the picture to be taken as one.
const std::string kPng =
    std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR\0\0\0\x02\0\0\0\x02", 16);

class ShownWindow : public WindowPort {
 public:
  bool isVisible() const override { return true; }
  void present() override {}
  bool isFullScreen() const override { return false; }
  void setFullScreen(bool) override {}
  double screenWidth() const override { return 1440; }
  void focusEditorView() override {}
};

class Quit : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelServices services;
    services.makeEditor = [](const BootInputs&, auto, PageLinks links) {
      return std::make_unique<testing::FakePage>(std::move(links));
    };
    services.flushForQuit = [this](std::function<void()> done) { flushed_ = std::move(done); };
    services.snapshotForQuit = [this](auto done) { picture_ = std::move(done); };
    model_ = std::make_unique<AppModel>(std::move(services));
    model_->navigation.attach(window_);
    model_->navigation.editorShown = true;
  }

  testing::TempHome home_;
  ShownWindow window_;
  std::unique_ptr<AppModel> model_;
  std::function<void()> flushed_;
  std::function<void(std::optional<std::string>, double, double)> picture_;
};

TEST_F(Quit, FlushesThenSavesThePictureThenLetsGoOnce) {
  int done = 0;
  model_->prepareToQuit([&] { ++done; });
  ASSERT_TRUE(flushed_);  // asked at once, and nothing waited for it
  EXPECT_FALSE(picture_);
  EXPECT_EQ(done, 0);
  flushed_();
  ASSERT_TRUE(picture_);  // the picture only after the flush
  picture_(kPng, 800, 600);
  EXPECT_EQ(done, 1);
  auto saved = LaunchSnapshot::load(model_->navigation.currentUid());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 800);
  // Nothing later calls it again: not the bounds' timers.
  bool later = false;
  Glib::signal_timeout().connect_once([&] { later = true; }, 1500);
  runUntil([&] { return later; });
  EXPECT_EQ(done, 1);
}

TEST_F(Quit, APageThatNeverAnswersHoldsTheQuitNoLongerThanItsBounds) {
  int done = 0;
  model_->prepareToQuit([&] { ++done; });
  runUntil([&] { return done > 0; });
  EXPECT_EQ(done, 1);
  ASSERT_TRUE(picture_);     // asked once the flush's second was over
  picture_(kPng, 800, 600);  // too late: not kept
  EXPECT_FALSE(LaunchSnapshot::load(model_->navigation.currentUid()));
  EXPECT_EQ(done, 1);
}

// A page still taking the keys typed before the quit says so as it goes ("typing"): the quit
// waits for its flush as long as it keeps speaking, not one second in all.
TEST_F(Quit, APageThatKeepsAnsweringIsWaitedForPastTheSecond) {
  auto* page = static_cast<testing::FakePage*>(model_->session.editor.get());
  int done = 0;
  model_->prepareToQuit([&] { ++done; });
  ASSERT_TRUE(flushed_);
  auto speaking = Glib::signal_timeout().connect(
      [&] {
        page->post({{"type", "typing"}});
        return true;
      },
      200);
  bool pastTheSecond = false;
  Glib::signal_timeout().connect_once([&] { pastTheSecond = true; }, 2500);
  runUntil([&] { return pastTheSecond || done > 0; });
  EXPECT_FALSE(picture_) << "the quit went on while the page was still answering";
  EXPECT_EQ(done, 0);
  speaking.disconnect();
  flushed_();
  ASSERT_TRUE(picture_);
  picture_(kPng, 800, 600);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(LaunchSnapshot::load(model_->navigation.currentUid()));
}

TEST_F(Quit, NoPictureIsTakenOfAPageRoute) {
  model_->navigation.route = Route::drafts;
  int done = 0;
  model_->prepareToQuit([&] { ++done; });
  flushed_();
  EXPECT_FALSE(picture_);
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace tvn
