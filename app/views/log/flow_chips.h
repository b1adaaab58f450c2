// A container that sets its children one after another in lines that wrap at its width,
// 6 pixels apart, each child at its natural size (WrapLayout decides where). A child wider
// than the line stands alone and runs past the edge.
#pragma once

#include <vector>

#include <gtkmm/widget.h>

#include "model/wrap_layout.h"

namespace tvn {

class FlowChips : public Gtk::Widget {
 public:
  static constexpr int kSpacing = 6;

  FlowChips();
  ~FlowChips() override;

  // Takes a managed child at the end.
  void append(Gtk::Widget& child);
  void clear();

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  std::vector<WrapLayout::Size> sizes() const;
  WrapLayout layout_{kSpacing};
};

}  // namespace tvn
