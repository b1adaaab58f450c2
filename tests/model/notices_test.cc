// Notices on the real main loop, with a notice's second shortened: lifetimes, replacement
// before expiry, the dropped label, and closures that outlive their model.
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include <chrono>

#include "library_fixture.h"

namespace tvn {
namespace {

using namespace std::chrono_literals;
using testing::Library;

// One second of a notice's lifetime: long enough to tell four from six on a loaded machine.
constexpr auto kUnit = 100ms;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Turns the main loop until `done` or `limit` seconds; returns the seconds it took.
double runUntil(const std::function<bool()>& done, double limit = 5) {
  auto context = Glib::MainContext::get_default();
  const double start = now();
  while (!done() && now() - start < limit) {
    if (!context->iteration(false)) g_usleep(500);
  }
  return now() - start;
}

void runFor(std::chrono::milliseconds span) {
  const double end = now() + std::chrono::duration<double>(span).count();
  runUntil([&] { return now() >= end; });
}

class Notices : public ::testing::Test {
 protected:
  void SetUp() override { m.noticeSecond = kUnit; }
  double lifetimeInUnits() {
    return runUntil([&] { return !m.notice(); }) / std::chrono::duration<double>(kUnit).count();
  }

  Library lib;
  AppModel& m = *lib.model;
};

TEST_F(Notices, LastFourSixOrTenSeconds) {
  struct Case {
    const char* name;
    std::optional<std::string> action;
    bool undo;
    double units;
    std::optional<std::string> shownAction;
  };
  const std::vector<Case> cases = {
      {"plain", std::nullopt, false, 4, std::nullopt},
      {"a label alone is dropped", "Learn more", false, 4, std::nullopt},
      {"with undo", std::nullopt, true, 6, std::nullopt},
      {"with undo and a label", "Change plan", true, 10, "Change plan"},
      {"an empty label counts", "", true, 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ran = 0;
    std::function<void()> undo;
    if (c.undo) undo = [&ran] { ++ran; };
    m.say("Saved", c.action, undo);
    EXPECT_EQ(m.notice(), "Saved");
    EXPECT_EQ(m.noticeAction(), c.shownAction);
    EXPECT_EQ(static_cast<bool>(m.noticeUndo()), c.undo);
    const double units = lifetimeInUnits();
    EXPECT_GE(units, c.units);
    EXPECT_LT(units, c.units + 2);  // generous: a loaded machine wakes late, never early
    EXPECT_FALSE(m.noticeUndo());
    EXPECT_EQ(m.noticeAction(), c.shownAction);  // left for the next notice to set
    EXPECT_EQ(ran, 0);
  }
}

TEST_F(Notices, ANewNoticeReplacesTheOldAndItsLifetime) {
  m.say("First");
  runFor(kUnit);
  m.say("Second");
  EXPECT_EQ(m.notice(), "Second");
  runFor(3 * kUnit + kUnit / 2);  // past the first's four seconds, within the second's
  EXPECT_EQ(m.notice(), "Second");
  EXPECT_LT(lifetimeInUnits(), 1);

  m.say("Undoable", std::nullopt, [] {});
  m.say("Plain");
  EXPECT_FALSE(m.noticeUndo());  // the first's closure is out of reach
  EXPECT_EQ(m.noticeAction(), std::nullopt);
}

TEST_F(Notices, SayingTheSameTextRestartsItsLifetimeQuietly) {
  m.say("Same");
  int changes = 0;
  m.notice.changed().connect([&] { ++changes; });
  runFor(3 * kUnit);
  m.say("Same");
  EXPECT_EQ(changes, 0);
  runFor(2 * kUnit);
  EXPECT_EQ(m.notice(), "Same");  // five units after the first: the first lifetime is gone
  runUntil([&] { return !m.notice(); });
  EXPECT_EQ(changes, 1);  // only the hiding
}

TEST(NoticeLifetime, TimersAndUndosOutliveTheModelHarmlessly) {
  std::function<void()> undo;
  {
    Library lib;
    lib.add('a', 1);
    lib.settle();
    lib.model->noticeSecond = 10ms;
    lib.model->library.trashMany({testing::uid('a')});
    undo = lib.model->noticeUndo();
  }
  ASSERT_TRUE(undo);
  undo();         // the model is gone: nothing happens
  runFor(100ms);  // nor when its timer would have fired
}

}  // namespace
}  // namespace tvn
