// The log's three-column frame: a margin column 126 pixels wide (its content at the
// trailing edge, then a 22-pixel gap), a content column that takes the rest, and a trailing
// column 40 pixels wide. The log's head, chips, bars, composer, empty texts and every note
// row are LogRows, so they all line up.
//
// The columns' widths are worked out by sum, not by asking the content how tall it would be
// at other widths: a note's text is laid out only at the width its column gets.
#pragma once

#include <gtkmm/box.h>

namespace tvn {

class LogRow : public Gtk::Box {
 public:
  static constexpr int kMarginWidth = 126;
  static constexpr int kMarginGap = 22;
  static constexpr int kTrailingWidth = 40;

  LogRow();

  // A column's smallest and natural widths, and the three columns' widths in a row.
  struct Size {
    int minimum = 0;
    int natural = 0;
  };
  struct Widths {
    int margin = -1;
    int content = -1;
    int trailing = -1;
  };
  // Shares a row `width` wide out among its columns: the sides grow towards their natural
  // widths first, then the content takes the rest.
  static Widths share(int width, Size margin, Size content, Size trailing);

  // Each takes one child (or none): the margin's and the trailing's stand at the top
  // trailing corner of their column; the content's fills its column.
  void setMargin(Gtk::Widget& child);
  void setContent(Gtk::Widget& child);
  void setTrailing(Gtk::Widget& child);

  Gtk::Box& marginColumn() { return margin_; }
  Gtk::Box& contentColumn() { return content_; }
  Gtk::Box& trailingColumn() { return trailing_; }

 private:
  class Columns;

  Gtk::Box margin_{Gtk::Orientation::VERTICAL};
  Gtk::Box content_{Gtk::Orientation::VERTICAL};
  Gtk::Box trailing_{Gtk::Orientation::VERTICAL};
};

}  // namespace tvn
