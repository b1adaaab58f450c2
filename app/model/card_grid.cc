/*
 * Fits equal cards into a width by integer arithmetic.
 */
#include "model/card_grid.h"

#include <algorithm>

namespace tvn {

int CardGrid::columns(int width) const {
  // The last card needs no gap after it: 472 gives 484 / 242 = 2.
  return std::max(1, (width + spacing) / (least + spacing));
}

int CardGrid::width(int available) const {
  const int n = columns(available);
  return std::max(least, std::min(available, n * greatest + (n - 1) * spacing));
}

}  // namespace tvn
