// The layout of a grid of cards of the same size: as many columns as allow each card its
// least width, the cards sharing the width but none wider than its greatest width, and the
// grid anchored at the left. Views hand it the width they have; no GTK here.
#pragma once

namespace tvn {

struct CardGrid {
  int least = 230;     // a card's least width
  int greatest = 340;  // a card's greatest width
  int spacing = 12;    // between columns

  // The columns that fit in `width`; always at least one.
  int columns(int width) const;
  // The width the grid takes of `width`: all of it, unless its cards would pass their
  // greatest width; never less than one card's least width.
  int width(int available) const;
};

}  // namespace tvn
