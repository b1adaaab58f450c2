// A box that asks for a given width and is centred in whatever width it gets beyond that:
// the pages' readable column, and each row of a long list lined up under it. Narrower
// space shrinks it down to what its children need.
#pragma once

#include <gtkmm/box.h>

namespace tvn {

class PageColumn : public Gtk::Box {
 public:
  explicit PageColumn(int maxWidth, Gtk::Orientation orientation = Gtk::Orientation::VERTICAL,
                      int spacing = 0);

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;

 private:
  int maxWidth_;
};

}  // namespace tvn
