// Read Aloud from the menu on a machine without sound output, in the real window with the real
// page: the user is told why nothing is heard, and the item does not turn into its stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtkmm/application.h>

#include "../../gui/main_window_fixture.h"
#include "../../gui/gui_support.h"
#include "model/app_model.h"
#include "model/command_table.h"
#include "model/l10n.h"
#include "platform/sound_output.h"
#include "views/window/app_menus.h"

namespace tvn {
namespace {

Glib::RefPtr<Gtk::Application> application() {
  return test::registeredApplication("com.tavrin.test.read_aloud");
}

// The process's sound places, emptied of any sound server for the test and put back after.
class Soundless {
 public:
  explicit Soundless(const std::filesystem::path& runtime) {
    save("XDG_RUNTIME_DIR", runtime_);
    save("PULSE_SERVER", pulse_);
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("PULSE_SERVER");
  }
  ~Soundless() {
    restore("XDG_RUNTIME_DIR", runtime_);
    restore("PULSE_SERVER", pulse_);
  }

 private:
  static void save(const char* name, std::optional<std::string>& into) {
    if (const char* value = std::getenv(name)) into = value;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  std::optional<std::string> runtime_, pulse_;
};

class ReadAloudTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    L10n::use("en");
    MainWindowFixture::SetUp();
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    L10n::reset();
  }
};

TEST_F(ReadAloudTest, WithoutSoundOutputTheMenuItemSaysWhyAndStaysReadAloud) {
  Soundless soundless(home_.root() / "run");
  if (soundOutputPresent()) GTEST_SKIP() << "this machine has a sound card";
  auto app = application();
  AppMenus menus(*app, *model_, CommandTable::shared(), [] {});
  app->add_window(*window_);
  const Cmd* aloud = CommandTable::shared().byId("read.aloud");
  ASSERT_NE(aloud, nullptr);
  const std::string title = model_->commands.title(*aloud);

  auto action = app->lookup_action(AppMenus::actionName("read.aloud"));
  ASSERT_TRUE(action);
  action->activate();
  ASSERT_TRUE(test::runUntil([&] { return model_->notice().has_value(); }))
      << "no notice was shown";
  EXPECT_EQ(*model_->notice(), t("editor.read_aloud_no_sound"));
  EXPECT_EQ(model_->notice()->rfind("Could not read aloud: ", 0), 0u);
  EXPECT_FALSE(model_->session.reading());
  EXPECT_EQ(model_->commands.title(*aloud), title);
  auto speaking = test::wait(shown_->host->call("window.speechSynthesis.speaking", {}));
  EXPECT_TRUE(!speaking || *speaking == false) << "the page was asked to speak";
}

}  // namespace
}  // namespace tvn
