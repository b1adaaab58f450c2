// Swipes over the sidebar's draft rows with the real pointer's wheel tilted sideways, through
// the X server's test extension: its buttons 6 and 7 are the wheel's left and right clicks,
// which GTK gives the list as sideways scrolls, as it gives a touchpad's two-finger swipe.
#include <functional>

#include "sidebar_fixture.h"

namespace tvn {
namespace {

using testing::uid;

class SidebarSwipeTest : public test::SidebarPointerFixture {
 protected:
  // Tilts the wheel over the middle of the row, `clicks` times to the right (the content
  // follows to the left, uncovering the trailing edge) or, when negative, to the left.
  ::testing::AssertionResult tilt(SideRowView& row, int clicks) {
    if (auto moved = pointTo(row, 0.5, 0.5); !moved) return moved;
    const unsigned button = clicks > 0 ? 7 : 6;
    for (int i = 0; i < std::abs(clicks); ++i) {
      keyboard_.press(true, button);
      keyboard_.press(false, button);
    }
    return ::testing::AssertionSuccess();
  }

  // The tooltips of the swipe buttons the row shows, which are also their accessible names.
  static std::vector<std::string> buttons(SideRowView& row) {
    std::vector<std::string> out;
    for (auto* button : row.swipeButtons()) out.push_back(button->get_tooltip_text());
    return out;
  }
};

// A swipe past half the row runs the first action of the edge it uncovers, at once and
// without asking.
TEST_F(SidebarSwipeTest, AFullSwipeRunsTheFirstActionOfItsEdge) {
  struct Case {
    const char* name;
    std::string row;
    int clicks;
    Gtk::TextDirection direction;
    std::string after;  // the library's state
  };
  const auto ltr = Gtk::TextDirection::LTR, rtl = Gtk::TextDirection::RTL;
  const Case cases[] = {
      {"to the trailing edge archives", "doc:recent:" + uid('a'), 8, ltr, "a:a b: c:x"},
      {"to the leading edge pins", "doc:recent:" + uid('b'), -8, ltr, "a:a b:p c:x"},
      {"to the leading edge of a pinned draft unpins it", "doc:pinned:" + uid('b'), -8, ltr,
       "a:a b: c:x"},
      {"right to left, the leading edge is the right one",
       "doc:folder:" + uid('x') + ":" + uid('c'), 8, rtl, "a:a b: c:px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As the language of the desktop sets it.
    Gtk::Widget::set_default_direction(c.direction);
    SideRowView* row = waitShown(c.row);
    ASSERT_TRUE(row);
    ASSERT_TRUE(tilt(*row, c.clicks));
    EXPECT_TRUE(test::runUntil([&] { return lib_.state() == c.after; })) << lib_.state();
  }
  Gtk::Widget::set_default_direction(ltr);
}

// A short swipe springs back; a longer one leaves the trailing buttons shown, archive then
// trash, until the pointer leaves the row, a click lands beside them or Escape is pressed; a
// click on the trash button trashes the draft and opens nothing.
TEST_F(SidebarSwipeTest, AShortSwipeShowsTheButtonsAndTheirActionsRunOnAClick) {
  SideRowView* row = waitShown("doc:recent:" + uid('b'));
  ASSERT_TRUE(row);
  ASSERT_TRUE(tilt(*row, 1));
  ASSERT_TRUE(test::runUntil([&] { return !row->swipeButtons().empty(); }));
  EXPECT_TRUE(test::runUntil([&] { return row->swipeButtons().empty(); }))
      << "less than a button's width springs back";

  struct Away {
    const char* name;
    std::function<void()> act;
  };
  const Away aways[] = {
      {"the pointer leaves the row", [&] { ASSERT_TRUE(pointTo(*desk_, 0.5, 0.5)); }},
      {"a click on the row's title", [&] { keyboard_.click(*row, ""); }},
      // The click before left the keyboard focus on the row.
      {"Escape", [&] { keyboard_.tap("Escape"); }},
  };
  for (const auto& away : aways) {
    SCOPED_TRACE(away.name);
    row = waitShown("doc:recent:" + uid('b'));
    ASSERT_TRUE(row);
    ASSERT_TRUE(tilt(*row, 2));
    ASSERT_TRUE(test::runUntil([&] { return row->swipeOpen(); }))
        << "the swipe ends with the buttons shown";
    EXPECT_EQ(buttons(*row), (std::vector<std::string>{"Archive", "Move to Trash"}));
    away.act();
    EXPECT_TRUE(test::runUntil([&] { return row->swipeButtons().empty(); }));
  }

  row = waitShown("doc:recent:" + uid('a'));
  ASSERT_TRUE(row);
  ASSERT_TRUE(tilt(*row, 2));
  ASSERT_TRUE(test::runUntil([&] { return row->swipeOpen(); }));
  keyboard_.click(*row->swipeButtons()[1]);
  EXPECT_TRUE(test::runUntil([&] { return lib_.state() == "a:t b: c:x"; })) << lib_.state();
  EXPECT_NE(lib_.model->navigation.currentUid(), uid('a'));
}

}  // namespace
}  // namespace tvn
