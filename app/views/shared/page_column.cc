/*
 * Centres a single child in whatever width the column gets, through a layout manager set in place
 * of the box's own. Measuring and allocating both take the child's width from width_for, so the
 * height asked for matches the width later given. The child's minimum wins over the cap.
 */
#include "views/shared/page_column.h"

#include <algorithm>

#include <gtkmm/layoutmanager.h>

namespace tvn {
namespace {

// Lays out the one child: its natural width up to the cap, at least its minimum, centred.
class CapLayout : public Gtk::LayoutManager {
 public:
  static Glib::RefPtr<CapLayout> create(int cap) {
    return Glib::make_refptr_for_instance(new CapLayout(cap));
  }

 protected:
  explicit CapLayout(int cap) : Glib::ObjectBase("TvnCapLayout"), cap_(cap) {}

  Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget&) const override {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
  }

  void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize,
                     int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    auto* child = const_cast<Gtk::Widget*>(widget.get_first_child());
    if (!child) return;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
      child->measure(orientation, -1, minimum, natural, minimumBaseline, naturalBaseline);
      // The cap stands in for the child's own natural width, so the column asks for the same width
      // whatever it holds.
      natural = std::max(minimum, cap_);
      return;
    }
    // With a cap of 600 and 900 offered, the height is measured for 600, the width the child will
    // have.
    const int width = forSize < 0 ? -1 : width_for(*child, forSize);
    child->measure(orientation, width, minimum, natural, minimumBaseline, naturalBaseline);
  }

  void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override {
    auto* child = const_cast<Gtk::Widget*>(widget.get_first_child());
    if (!child) return;
    const int used = width_for(*child, width);
    child->size_allocate(Gtk::Allocation((width - used) / 2, 0, used, height), baseline);
  }

 private:
  int width_for(Gtk::Widget& child, int width) const {
    int minimum = 0, natural = 0, b1 = -1, b2 = -1;
    child.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    return std::max(minimum, std::min(width, cap_));
  }

  int cap_;
};

}  // namespace

PageColumn::PageColumn(int maxWidth, Gtk::Orientation orientation, int spacing)
    : content_(orientation, spacing) {
  // Qualified, because PageColumn::append would put content_ into itself.
  Gtk::Box::append(content_);
  set_layout_manager(CapLayout::create(maxWidth));
}

}  // namespace tvn
