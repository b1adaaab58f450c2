// Lines of items that wrap at a width, as the log's chips are set: each item keeps its
// ideal size, items follow each other with a gap and move to a new line when they would pass
// the right edge; the first item of a line stays even when it is wider than the line. Pure
// arithmetic on sizes, so the views only measure their children and place them where this
// says.
#pragma once

#include <optional>
#include <vector>

namespace tvn {

struct WrapLayout {
  struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
  };
  struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
  };

  // The gap between two items of a line and between two lines.
  int spacing = 0;

  // The size of the arrangement of the items' ideal sizes within `width` (none: unbounded).
  Size sizeThatFits(std::optional<int> width, const std::vector<Size>& items) const;
  // The top-left corner of each item in a rectangle whose left edge is `left`, top `top`
  // and right edge `right`.
  std::vector<Point> place(int left, int top, int right, const std::vector<Size>& items) const;
};

}  // namespace tvn
