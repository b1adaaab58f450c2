// A holder of one child that never asks for more than a given width: the child gets its
// natural width up to the cap (never less than its minimum), and its height for that width,
// so a wrapping label inside breaks its lines at the cap.
#pragma once

#include <gtkmm/widget.h>

namespace tvn {

class WidthCap : public Gtk::Widget {
 public:
  WidthCap(Gtk::Widget& child, int maxWidth);
  ~WidthCap() override;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  Gtk::Widget& child_;
  int maxWidth_;
};

}  // namespace tvn
