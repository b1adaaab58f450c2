// Drafts typed into the real program with real keys, one after another with Ctrl+N between
// them, as a writer jots them: each ends in a row of its own, whole, whatever the pace and
// however soon the program is quit after the last switch.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../common/child_program.h"
#include "../common/program_window.h"
#include "../common/temp_home.h"
#include "../common/x_typist.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using testing::ChildProgram;

// The drafts of the signed-out store as "title|excerpt", sorted; read as another program
// would, beside the running one.
std::vector<std::string> storedDrafts() {
  std::vector<std::string> found;
  sqlite3* db = nullptr;
  const auto file = Defaults::dataDir() / "drafts.sqlite";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT title, excerpt FROM docs WHERE deleted_at IS NULL", -1,
                           &rows, nullptr) == SQLITE_OK)
      while (sqlite3_step(rows) == SQLITE_ROW)
        found.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))) +
                        "|" + reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)));
    sqlite3_finalize(rows);
  }
  sqlite3_close(db);
  std::sort(found.begin(), found.end());
  return found;
}

// The program started on the test's home, its window shown with the editor loaded and given
// the keyboard.
class TypedDrafts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "needs a display and a session bus (the test command provides both)";
    if (!typist.usable()) GTEST_SKIP() << "needs the X test extension";
    const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
    ASSERT_EQ(app.start(argv), "");
    ASSERT_TRUE(app.waitFor("[tvn-timing] editor.loaded", std::chrono::seconds(60)))
        << app.output;
    ::Window window = 0;
    ASSERT_TRUE(testing::waitWhileRunning(app, [&] {
      return (window = testing::shownWindowOf(x, app.pid)) != 0;
    }));
    ASSERT_TRUE(typist.focus(window));
  }
  void TearDown() override {
    if (x) XCloseDisplay(x);
    if (app.pid) app.waitExit(std::chrono::seconds(0));  // one still running is ended
  }

  // Quits with Ctrl+Q, `pause` milliseconds after the keys typed before; true once the
  // program has ended well.
  ::testing::AssertionResult quitWithKeys(unsigned long pause) {
    typist.chord("q", {"Control_L"}, pause);
    const int status = app.waitExit(std::chrono::seconds(60));
    app.pid = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the program ended with " << status << "\n"
                                         << app.output;
  }

  testing::TempHome home;
  testing::XTypist typist;
  Display* x = XOpenDisplay(nullptr);
  ChildProgram app;
};

TEST_F(TypedDrafts, AQuitASecondAfterTheLastSwitchKeepsEveryDraftTypedBefore) {
  const std::vector<std::pair<std::string, std::string>> drafts = {
      {"recipe ideas", "flour and sugar and eggs"},
      {"letter to ann", "thanks for the lovely weekend"},
      {"packing list", "boots socks and a warm hat"},
      {"garden plan", "tomatoes along the south wall"},
  };
  std::vector<std::string> expected;
  // A title and a paragraph, keys 10 ms apart; half a second; Ctrl+N; the next draft.
  for (const auto& [title, body] : drafts) {
    typist.type(title + "\n" + body, 10);
    typist.chord("n", {"Control_L"}, 500);
    expected.push_back(title + "|" + body);
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_TRUE(quitWithKeys(1000));
  EXPECT_EQ(storedDrafts(), expected);

  // The next start finds them all, and leaves them so.
  ChildProgram again;
  const char* argv[] = {TVN_BIN_TAVRIN, nullptr};
  ASSERT_EQ(again.start(argv), "");
  ASSERT_TRUE(again.waitFor("[tvn-timing] editor.loaded", std::chrono::seconds(60)))
      << again.output;
  testing::quitApplication();
  const int status = again.waitExit(std::chrono::seconds(30));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << again.output;
  EXPECT_EQ(storedDrafts(), expected);
}

TEST_F(TypedDrafts, TitlesJottedWithCtrlNBetweenThemEachGetADraftOfTheirOwn) {
  const std::string tens[] = {"one", "two",   "three", "four", "five",   "six",
                              "seven", "eight", "nine", "ten",  "eleven", "twelve"};
  const std::string units[] = {"red", "green", "blue", "gold", "grey"};
  std::vector<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    const std::string title = "note " + tens[i / 5] + " " + units[i % 5];
    expected.push_back(title + "|");
    // One every 0.3 s: the title's keys 10 ms apart, then Ctrl+N after the rest of the time.
    typist.type(title, 10);
    typist.chord("n", {"Control_L"}, 300 - 10 * title.size());
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(testing::waitWhileRunning(
      app, [&] { return storedDrafts() == expected; }, std::chrono::seconds(90)));
  EXPECT_EQ(storedDrafts(), expected);
  EXPECT_TRUE(quitWithKeys(0));
}

}  // namespace
}  // namespace tvn
