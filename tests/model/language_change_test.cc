// Choosing another interface language: the question, what is kept for the next start, and
// the new process that replaces this one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/app_language.h"
#include "model/l10n.h"
#include "model/launch_snapshot.h"
#include "model_with_page.h"
#include "platform/defaults.h"
#include "platform/process_restart.h"

namespace tvn {
namespace {

using testing::runUntil;

// The start of a PNG file: enough for the launch picture's header check.
std::string png() {
  // The length is given because the literal contains zero bytes, at which a plain C string would
  // end. The 29 bytes are the 8-byte signature, the chunk length and name, and 13 bytes of header
  // data for a 16 by 16 picture.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29);
  return bytes;
}

// Replaces the two outward steps of a language change: the question is stored with its
// confirmation instead of being shown, and a relaunch is counted instead of replacing the test
// process.
class LanguageChange : public testing::ModelWithPage {
 protected:
  void SetUp() override {
    // Loads the application's own English table, since the expected questions quote its texts.
    L10n::use("en");
    ModelWithPage::SetUp();
    model_->ask = [this](const Question& question, std::function<void()> confirmed) {
      questions_.push_back(question);
      confirm_ = std::move(confirmed);
    };
    model_->relaunch = [this] { ++relaunches_; };
  }
  void TearDown() override {
    ModelWithPage::TearDown();
    L10n::reset();
  }

  // Confirms the last question and waits until the application is asked to start again.
  void confirmAndWait() {
    ASSERT_TRUE(confirm_);
    confirm_();
    // The relaunch may come only after work that the event loop must run. The counter has to be
    // zero beforehand: an earlier relaunch would end the wait at once and make the count below 2.
    runUntil([&] { return relaunches_ > 0; });
    ASSERT_EQ(relaunches_, 1);
  }

  std::vector<Question> questions_;
  std::function<void()> confirm_;
  int relaunches_ = 0;
};

TEST_F(LanguageChange, TheLanguageAlreadyChosenAsksNothing) {
  // No value means following the desktop's language, which is already the state when nothing has
  // been chosen.
  model_->preferences.chooseLanguage(std::nullopt);
  AppLanguage::set("ja");
  model_->preferences.chooseLanguage("ja");
  EXPECT_TRUE(questions_.empty());
}

TEST_F(LanguageChange, TheQuestionNamesTheApplicationAndTheLanguage) {
  model_->preferences.chooseLanguage("ja");
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], (Question{"Reopen Tavrin in 日本語?", t("mac.lang.confirm_body"),
                                     "Reopen", t("app.action.cancel")}));

  // Back to the desktop's language, which is named.
  AppLanguage::set("ja");
  auto saved = std::getenv("LANGUAGE");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string before = saved ? saved : "";
  setenv("LANGUAGE", "es_ES", 1);
  model_->preferences.chooseLanguage(std::nullopt);
  // The message is already composed by now, so the variable can be restored before the checks, and
  // a failed assertion cannot leave it changed for later tests.
  saved ? setenv("LANGUAGE", before.c_str(), 1) : unsetenv("LANGUAGE");
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[1].message, "Reopen Tavrin in Español?");
  EXPECT_EQ(relaunches_, 0) << "nothing happens before the answer";
  EXPECT_EQ(AppLanguage::choice(), "ja");
}

TEST_F(LanguageChange, ReopeningKeepsThePlaceFlushesAndWritesTheChoice) {
  // Without a shown editor no launch picture would be taken, and the snapshot checks below would
  // fail.
  model_->navigation.editorShown = true;
  snapshotPng_ = png();
  const Json place{{"uid", model_->navigation.currentUid()}, {"top", 120}};
  page_->answers["place"] = place;

  model_->preferences.chooseLanguage("zh");
  confirmAndWait();

  EXPECT_EQ(Defaults::getJson("resume"), place);
  EXPECT_EQ(page_->argsOf("flush").size(), 1u);
  // The choice "zh" is stored as a one-element list with the script named, "zh-Hans".
  EXPECT_EQ(Defaults::getStrings("AppleLanguages"), (std::vector<std::string>{"zh-Hans"}));
  EXPECT_EQ(snapshots_, 1);
  EXPECT_TRUE(LaunchSnapshot::load(model_->navigation.currentUid()));
  // The place is asked before the flush: the page may not answer it once flushed.
  std::vector<std::string> order;
  for (const auto& call : page_->calls) order.push_back(call.name);
  EXPECT_EQ(order, (std::vector<std::string>{"place", "flush"}));
}

TEST_F(LanguageChange, WithoutAPlaceToKeepTheRelaunchStillHappens) {
  struct Case {
    const char* name;
    Route route;
    std::optional<Json> answer;
  };
  // The first case has an answer ready, but the page must not be asked because no draft is open.
  // In the other two it is asked once and its reply is unusable. None may leave a "resume" entry.
  const Case cases[] = {
      {"another page is shown", Route::drafts, Json{{"uid", "x"}}},
      {"the page gives no object", Route::doc, Json::array({1})},
      {"the page gives nothing", Route::doc, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the previous round's choice; otherwise "es" would already be chosen and no question
    // would be asked.
    Defaults::remove("AppleLanguages");
    relaunches_ = 0;
    page_->calls.clear();
    model_->navigation.route = c.route;
    page_->answers.erase("place");
    if (c.answer) page_->answers["place"] = *c.answer;
    model_->preferences.chooseLanguage("es");
    confirmAndWait();
    EXPECT_FALSE(Defaults::contains("resume"));
    EXPECT_EQ(AppLanguage::choice(), "es");
    EXPECT_EQ(page_->argsOf("place").size(), c.route == Route::doc ? 1u : 0u);
  }
}

TEST_F(LanguageChange, TheLaunchPictureIsTakenOnlyOfAShownDraftOutsideFocusMode) {
  snapshotPng_ = png();
  struct Case {
    const char* name;
    Route route;
    bool shown;
    bool focus;
    bool taken;
  };
  const Case cases[] = {
      {"shown draft", Route::doc, true, false, true},
      {"page not shown yet", Route::doc, false, false, false},
      {"focus mode", Route::doc, true, true, false},
      {"templates page", Route::templates, true, false, false},
  };
  for (const auto& c : cases) {
    snapshots_ = 0;
    model_->navigation.route = c.route;
    model_->navigation.editorShown = c.shown;
    model_->navigation.inFocus = c.focus;
    EXPECT_FALSE(testing::finish(model_->session.takeSnapshot()));
    EXPECT_EQ(snapshots_, c.taken ? 1 : 0) << c.name;
  }
}

// Options after "--" are operands, so a "--login" there must survive, and an empty list stays
// empty.
TEST(Relaunch, ArgumentsDropTheLoginStartOnly) {
  using Args = std::vector<std::string>;
  struct Case {
    Args launched;
    Args again;
  };
  const Case cases[] = {
      {{"/usr/bin/tavrin"}, {"/usr/bin/tavrin"}},
      {{"tavrin", "--login"}, {"tavrin"}},
      {{"tavrin", "--open", "abc", "--login"}, {"tavrin", "--open", "abc"}},
      {{"tavrin", "--", "--login"}, {"tavrin", "--", "--login"}},  // a file named so
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(relaunchArguments(c.launched), c.again);
}

TEST(Relaunch, LaunchArgumentsAreThisProcesssOwn) {
  auto arguments = launchArguments();
  ASSERT_FALSE(arguments.empty());
  // The first argument must contain the name of the test program, which shows that the list was
  // read from the running process.
  EXPECT_NE(arguments[0].find("test_core"), std::string::npos) << arguments[0];
}

// In a child: a descriptor opened without close-on-exec and a blocked signal, then the
// replacement runs a shell that checks neither reached it.
TEST(Relaunch, TheNewImageInheritsNoDescriptorAndNoBlockedSignal) {
  // A successful replacement never returns, so it happens in a child and the parent learns the
  // result from the exit status.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    // A blocked signal mask survives exec, unlike signal handlers, so the replacement has to clear
    // it itself.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // If the descriptor is 5, the shell first checks that /proc/self/fd/5 does not exist. Then
    // grep, which inherits the shell's mask, looks for a SigBlk line made up of zeros alone.
    std::string check = "test ! -e /proc/self/fd/" + std::to_string(fd) +
                        " && grep -Eq '^SigBlk:[[:space:]]*0+$' /proc/self/status";
    replaceProcess("/bin/sh", {"sh", "-c", check});
    // _exit skips the exit handlers and buffered output copied from the parent test process.
    _exit(99);  // the replacement failed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read, so that is ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "99: exec failed; 1: something leaked";
}

}  // namespace
}  // namespace tvn
