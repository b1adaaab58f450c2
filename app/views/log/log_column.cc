/*
 * Gives one child a capped, centred width. The child is only referred to, so it must still exist
 * when the column unparents it. Measuring for a given width and allocating both use childWidth(),
 * so the height reported is the height at the width the child gets.
 */
#include "views/log/log_column.h"

#include <algorithm>

namespace tvn {

LogColumn::LogColumn(Gtk::Widget& child, int maxWidth, int side)
    : child_(child), maxWidth_(maxWidth), side_(side) {
  child_.set_parent(*this);
}

LogColumn::~LogColumn() {
  child_.unparent();
}

Gtk::SizeRequestMode LogColumn::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

int LogColumn::childWidth(int width) const {
  int min = 0, nat = 0, b1 = -1, b2 = -1;
  child_.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
  // With the default cap and sides, a page of 1000 gives 808 and one of 600 gives 552; a larger
  // minimum of the child wins over either.
  return std::max(min, std::min(maxWidth_, width - 2 * side_));
}

void LogColumn::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    child_.measure(orientation, -1, minimum, natural, minimumBaseline, naturalBaseline);
    minimum += 2 * side_;
    natural = std::max(minimum, maxWidth_ + 2 * side_);
    return;
  }
  const int width = forSize >= 0 ? childWidth(forSize) : maxWidth_;
  child_.measure(orientation, width, minimum, natural, minimumBaseline, naturalBaseline);
  minimumBaseline = naturalBaseline = -1;
}

void LogColumn::size_allocate_vfunc(int width, int height, int) {
  const int w = childWidth(width);
  // In a page of 1000, a child of 808 starts at 96.
  child_.size_allocate(Gtk::Allocation((width - w) / 2, 0, w, height), -1);
}

}  // namespace tvn
