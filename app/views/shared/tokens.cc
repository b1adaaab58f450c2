#include "views/shared/tokens.h"

#include <cstdio>

namespace tvn {
namespace {

// Percentages with two decimals hold the four-decimal components exactly.
std::string percent(double component) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f%%", component * 100);
  return text;
}

}  // namespace

std::string Rgba::css() const {
  char a[16];
  std::snprintf(a, sizeof a, "%g", alpha);
  return "rgba(" + percent(red) + ", " + percent(green) + ", " + percent(blue) + ", " + a + ")";
}

}  // namespace tvn
