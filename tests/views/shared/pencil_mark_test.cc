/*
 * Draws the pencil outline into an off-screen Cairo context, reads it back as flattened points and
 * compares them with fixed coordinates. A second outline, from a shifted rectangle, must match the
 * first point for point. The frame that places the pencil in a given space is checked separately,
 * as plain numbers with no drawing.
 */
#include "views/shared/pencil_mark.h"

#include <gtest/gtest.h>

#include <cairomm/surface.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tvn {
namespace {

struct Point {
  double x, y;
};

// The outline for a rectangle, flattened into points, with the first point and the end of
// every segment in order.
std::vector<Point> outline(double x, double y, double w, double h) {
  auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 64, 64);
  auto cr = Cairo::Context::create(surface);
  PencilShape::path(cr, x, y, w, h);
  cairo_path_t* path = cairo_copy_path_flat(cr->cobj());
  std::vector<Point> points;
  // header.length counts the header itself, so a move or line has its single point at i + 1 and
  // the next element starts at i + 2. A close-path element carries no point and is passed over.
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const auto& header = path->data[i].header;
    if (header.type == CAIRO_PATH_MOVE_TO || header.type == CAIRO_PATH_LINE_TO)
      points.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
  }
  cairo_path_destroy(path);
  return points;
}

// Cairo keeps path coordinates in fixed point, to 1/256.
constexpr double kFixed = 1.0 / 256;

TEST(PencilShape, TheOutlineOfAnEightByTwentyFourRectangle) {
  auto points = outline(0, 0, 8, 24);
  ASSERT_GT(points.size(), 8u);
  EXPECT_NEAR(points.front().x, 2.3, kFixed);
  EXPECT_NEAR(points.front().y, 3.9, kFixed);

  auto top = std::min_element(points.begin(), points.end(),
                              [](const Point& a, const Point& b) { return a.y < b.y; });
  // Near the summit of a curve y hardly changes while x does, so the highest flattened point may
  // lie slightly beside 4; x gets the wider tolerance.
  EXPECT_NEAR(top->x, 4, 0.05);
  EXPECT_NEAR(top->y, 2.2, kFixed);

  // The body's straight right edge, the tip below it, and the last curve's end at (2.3, 20.8).
  auto near = [&](double x, double y) {
    return std::any_of(points.begin(), points.end(), [&](const Point& p) {
      return std::abs(p.x - x) <= kFixed && std::abs(p.y - y) <= kFixed;
    });
  };
  EXPECT_TRUE(near(5.7, 19));
  EXPECT_TRUE(near(4.97, 20.32));
  EXPECT_TRUE(near(3.61, 21.28));
  EXPECT_TRUE(near(2.3, 20.8));
  auto bottom = std::max_element(points.begin(), points.end(),
                                 [](const Point& a, const Point& b) { return a.y < b.y; });
  EXPECT_LT(bottom->y, 22.2) << "the point stays inside its control point";
  EXPECT_GT(bottom->y, 21.28);
}

TEST(PencilShape, MovesWithItsRectangle) {
  auto base = outline(0, 0, 8, 24);
  auto moved = outline(10, 20, 8, 24);
  ASSERT_EQ(base.size(), moved.size());
  for (size_t i = 0; i < base.size(); ++i) {
    EXPECT_NEAR(moved[i].x, base[i].x + 10, kFixed) << i;
    EXPECT_NEAR(moved[i].y, base[i].y + 20, kFixed) << i;
  }
}

TEST(PencilMark, FitsOneThirdAsWideAsHighIntoItsSpace) {
  struct Case {
    double width, height;
    PencilMark::Frame frame;
  };
  // At 90x90 the height decides: 90 / 3 = 30 wide, with (90 - 30) / 2 = 30 left over on each side.
  // At 10x90 the width decides: 10 * 3 = 30 high, centred with 30 above.
  const Case cases[] = {
      {90, 90, {30, 0, 30, 90}},
      {30, 90, {0, 0, 30, 90}},
      {10, 90, {0, 30, 10, 30}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PencilMark::frame(c.width, c.height), c.frame) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace tvn
