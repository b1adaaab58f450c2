// The log's column: its child is as wide as the page allows, at most `maxWidth`, with
// `side` pixels on either side, and centred in the page. Unlike a natural-width cap it
// always fills up to the cap, so every row of the log lines up on the same columns.
#pragma once

#include <gtkmm/widget.h>

namespace tvn {

class LogColumn : public Gtk::Widget {
 public:
  static constexpr int kMaxWidth = 808;
  static constexpr int kSide = 24;

  explicit LogColumn(Gtk::Widget& child, int maxWidth = kMaxWidth, int side = kSide);
  ~LogColumn() override;

  Gtk::Widget& child() { return child_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  int childWidth(int width) const;

  Gtk::Widget& child_;
  int maxWidth_;
  int side_;
};

}  // namespace tvn
