/*
 * Wraps items greedily in two separate passes, one measuring and one placing; their wrap tests and
 * spacing must stay alike, or the measured height no longer fits the positions.
 */
#include "model/wrap_layout.h"

#include <algorithm>
#include <limits>

namespace tvn {

WrapLayout::Size WrapLayout::sizeThatFits(std::optional<int> width,
                                          const std::vector<Size>& items) const {
  // Wide enough to hold any sum of item widths without overflow.
  const long long limit = width ? *width : std::numeric_limits<long long>::max() / 4;
  long long x = 0, y = 0, line = 0, widest = 0;
  for (const auto& item : items) {
    // With width 100, spacing 10 and items 60, 30 and 40 wide, all 20 high, the second ends
    // exactly at 100 and stays; the third wraps to y 30, giving 100 by 50.
    if (x > 0 && x + item.width > limit) {
      y += line + spacing;
      x = 0;
      line = 0;
    }
    widest = std::max(widest, x + item.width);
    line = std::max<long long>(line, item.height);
    x += item.width + spacing;
  }
  // A single item wider than the limit is reported as the limit.
  return {static_cast<int>(std::min(widest, limit)), static_cast<int>(y + line)};
}

std::vector<WrapLayout::Point> WrapLayout::place(int left, int top, int right,
                                                 const std::vector<Size>& items) const {
  std::vector<Point> at;
  at.reserve(items.size());
  int x = left, y = top, line = 0;
  for (const auto& item : items) {
    if (x > left && x + item.width > right) {
      x = left;
      y += line + spacing;
      line = 0;
    }
    at.push_back({x, y});
    x += item.width + spacing;
    line = std::max(line, item.height);
  }
  return at;
}

}  // namespace tvn
