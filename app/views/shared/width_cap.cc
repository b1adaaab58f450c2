/*
 * GTK asks the holder for a width and then for a height at that width; both answers come from the
 * child's own measure, with the cap put on the natural width.
 */
#include "views/shared/width_cap.h"

#include <algorithm>

namespace tvn {

WidthCap::WidthCap(Gtk::Widget& child, int maxWidth) : child_(child), maxWidth_(maxWidth) {
  child_.set_parent(*this);
}

WidthCap::~WidthCap() {
  // The holder has only a reference to the child, so it gives up the parent link and leaves the
  // child's lifetime to others.
  child_.unparent();
}

Gtk::SizeRequestMode WidthCap::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void WidthCap::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    child_.measure(orientation, -1, minimum, natural, minimumBaseline, naturalBaseline);
    // The minimum beats the cap: with a cap of 300, a child measuring 80 to 500 asks for 300, and
    // one measuring 350 to 500 asks for 350.
    natural = std::max(minimum, std::min(natural, maxWidth_));
    return;
  }
  int width = forSize;
  // Asked for a height with no width (-1), it measures for the same capped width.
  if (width < 0) {
    int min = 0, nat = 0, b1 = -1, b2 = -1;
    child_.measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
    width = std::max(min, std::min(nat, maxWidth_));
  }
  child_.measure(orientation, width, minimum, natural, minimumBaseline, naturalBaseline);
}

void WidthCap::size_allocate_vfunc(int width, int height, int baseline) {
  child_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

}  // namespace tvn
