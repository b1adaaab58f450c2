// Wrapped lines of items: where each item goes and how large the arrangement is.
#include <gtest/gtest.h>

#include "model/wrap_layout.h"

namespace tvn {
namespace {

using Size = WrapLayout::Size;
using Point = WrapLayout::Point;

// With the gap of 6, two 40-pixel items end at 40 + 6 + 40 = 86; a third of 30 would end at 122,
// past 100, so it starts a line at 20 + 6 = 26 and the height is 46.
TEST(WrapLayout, SizesAndPlacesAgree) {
  struct Case {
    const char* name;
    std::optional<int> width;
    std::vector<Size> items;
    // The widest line, capped at the offered width: the 150-pixel item reports 100, and width 0
    // reports 0.
    Size size;
    std::vector<Point> places;
  };
  const Case cases[] = {
      {"the third item passes the edge",
       100,
       {{40, 20}, {40, 20}, {30, 20}},
       {86, 46},
       {{0, 0}, {46, 0}, {0, 26}}},
      {"an item ending at the edge stays", 100, {{47, 10}, {47, 10}}, {100, 10}, {{0, 0}, {53, 0}}},
      {"one pixel more moves it", 100, {{47, 10}, {48, 10}}, {48, 26}, {{0, 0}, {0, 16}}},
      {"a wide item stands alone and overflows", 100, {{150, 12}}, {100, 12}, {{0, 0}}},
      {"a wide item after others starts a line",
       100,
       {{30, 10}, {150, 12}, {20, 10}},
       {100, 44},
       {{0, 0}, {0, 16}, {0, 34}}},
      {"a line is as high as its tallest item",
       100,
       {{20, 20}, {30, 30}, {90, 10}},
       {90, 46},
       {{0, 0}, {26, 0}, {0, 36}}},
      {"no width: one line",
       std::nullopt,
       {{400, 10}, {400, 14}, {400, 12}},
       {1212, 14},
       {{0, 0}, {406, 0}, {812, 0}}},
      {"no items", 100, {}, {0, 0}, {}},
      {"zero width keeps one item a line", 0, {{10, 5}, {10, 5}}, {0, 16}, {{0, 0}, {0, 11}}},
  };
  const WrapLayout layout{6};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout.sizeThatFits(c.width, c.items), c.size);
    // place() takes a plain right edge, so an absent width becomes one far beyond the widest line
    // here, 1212.
    const int right = c.width.value_or(1 << 29);
    EXPECT_EQ(layout.place(0, 0, right, c.items), c.places);
  }
}

TEST(WrapLayout, PlacesFromTheBoundsOrigin) {
  // The edge 110 less the origin 10 leaves 100 pixels; the third item would end at 132.
  const WrapLayout layout{6};
  // The same wrapping as at the origin, moved: the edge is the bounds' right edge.
  EXPECT_EQ(layout.place(10, 5, 110, {{40, 20}, {40, 20}, {30, 20}}),
            (std::vector<Point>{{10, 5}, {56, 5}, {10, 31}}));
  // Without a gap 25 + 25 fills 50 exactly, so the last item wraps: 8 + 9 = 17.
  const WrapLayout tight{0};
  EXPECT_EQ(tight.sizeThatFits(50, {{25, 8}, {25, 8}, {1, 9}}), (Size{50, 17}));
}

}  // namespace
}  // namespace tvn
