// The pencil glyph: an upright pencil outline (PencilShape) filled from top to bottom with
// the pencil tokens, in the light or dark values as the application's appearance is drawn.
// Decoration only, so assistive technologies do not see it.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>

namespace tvn {

namespace PencilShape {

// Adds the outline for the rectangle at (x, y) of width w and height h to the path of cr:
// a rounded top, a straight body and a point leaning left, in units of an eighth of the
// width across and a twenty-fourth of the height down.
void path(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h);

}  // namespace PencilShape

// Whether the application's widgets are drawn in the dark appearance: the dark preference
// the theme setting chose (or the desktop's, for the system theme), or a dark theme.
bool darkAppearance();

class PencilMark : public Gtk::DrawingArea {
 public:
  PencilMark();

  // Where the pencil goes in a space of the given size: one third as wide as high, as large
  // as the space allows, centred.
  struct Frame {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Frame&) const = default;
  };
  static Frame frame(double width, double height);

 private:
  void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
};

}  // namespace tvn
