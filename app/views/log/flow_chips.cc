/*
 * Measures and places the children by one path: sizes() asks each visible child for its natural
 * width and the height that goes with it, and the layout turns these into a total when measuring
 * and into positions when allocating. Both steps must see the same children in the same order,
 * since a place is matched to its child by index alone.
 */
#include "views/log/flow_chips.h"

namespace tvn {

FlowChips::FlowChips() {
  set_overflow(Gtk::Overflow::VISIBLE);
}

FlowChips::~FlowChips() {
  clear();
}

void FlowChips::append(Gtk::Widget& child) {
  // With no sibling to stand before, the child goes last.
  gtk_widget_insert_before(child.gobj(), gobj(), nullptr);
}

void FlowChips::clear() {
  while (auto* child = get_first_child()) child->unparent();
}

std::vector<WrapLayout::Size> FlowChips::sizes() const {
  std::vector<WrapLayout::Size> out;
  for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
    if (!child->get_visible()) continue;
    int min = 0, nat = 0, b1 = -1, b2 = -1;
    child->measure(Gtk::Orientation::HORIZONTAL, -1, min, nat, b1, b2);
    int hmin = 0, hnat = 0;
    // The height is asked for at the natural width, the one the child will be given.
    child->measure(Gtk::Orientation::VERTICAL, nat, hmin, hnat, b1, b2);
    out.push_back({nat, hnat});
  }
  return out;
}

Gtk::SizeRequestMode FlowChips::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void FlowChips::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                              int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  const auto items = sizes();
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // Any width will do: what does not fit moves to the next line or overflows.
    minimum = 0;
    natural = layout_.sizeThatFits(std::nullopt, items).width;
    return;
  }
  std::optional<int> width;
  if (forSize >= 0) width = forSize;
  minimum = natural = layout_.sizeThatFits(width, items).height;
}

void FlowChips::size_allocate_vfunc(int width, int, int) {
  const auto items = sizes();
  const auto places = layout_.place(0, 0, width, items);
  size_t i = 0;
  for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
    if (!child->get_visible()) continue;
    child->size_allocate(Gtk::Allocation(places[i].x, places[i].y, items[i].width, items[i].height),
                         -1);
    // Counts visible children only, as sizes() does: with the second of three hidden, the third
    // takes places[1].
    ++i;
  }
}

}  // namespace tvn
