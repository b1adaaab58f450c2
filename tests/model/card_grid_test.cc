// The card grid's columns and width across the widths a window can give it.
#include <gtest/gtest.h>

#include "model/card_grid.h"

namespace tvn {
namespace {

TEST(CardGrid, ColumnsAndWidth) {
  struct Case {
    int available;
    int columns;
    int width;
  };
  const Case cases[] = {
      {0, 1, 230},      // narrower than one card: one column at the card's least width
      {200, 1, 230},    //
      {230, 1, 230},    //
      {340, 1, 340},    // one card at its greatest width
      {400, 1, 340},    // room for more than one card but not for two: no wider card
      {471, 1, 340},    //
      {472, 2, 472},    // two cards of 230 and the spacing
      {700, 2, 692},    // two cards at their greatest width
      {713, 2, 692},    //
      {714, 3, 714},    // three cards of 230 and the spacing
      {1100, 4, 1100},  //
      {1500, 6, 1500},  //
  };
  const CardGrid grid;
  for (const auto& c : cases) {
    EXPECT_EQ(grid.columns(c.available), c.columns) << c.available;
    EXPECT_EQ(grid.width(c.available), c.width) << c.available;
    // The cards that fit the grid's own width are the same number, each within bounds.
    const int n = grid.columns(grid.width(c.available));
    EXPECT_EQ(n, c.columns) << c.available;
    const double card = (grid.width(c.available) - (n - 1) * grid.spacing) / double(n);
    EXPECT_GE(card, grid.least) << c.available;
    EXPECT_LE(card, grid.greatest) << c.available;
  }
}

}  // namespace
}  // namespace tvn
