#include "views/page_column.h"

#include <algorithm>

namespace tvn {

PageColumn::PageColumn(int maxWidth, Gtk::Orientation orientation, int spacing)
    : Gtk::Box(orientation, spacing), maxWidth_(maxWidth) {
  // Centred, a widget gets its natural width when there is room: the cap.
  set_halign(Gtk::Align::CENTER);
}

void PageColumn::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                               int& natural, int& minimumBaseline, int& naturalBaseline) const {
  Gtk::Box::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  if (orientation == Gtk::Orientation::HORIZONTAL) natural = std::max(minimum, maxWidth_);
}

}  // namespace tvn
