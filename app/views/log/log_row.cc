/*
 * Builds a row of three boxes and replaces the box's usual layout with one that measures and
 * places them itself. Measuring and allocating both get their widths from the same arithmetic, so
 * a column is placed at the width its height was asked for. Hidden columns count as zero wide,
 * which leaves their space to the others. The setters swap the single child inside a column and
 * never touch the columns themselves.
 */
#include "views/log/log_row.h"

#include <gtkmm/layoutmanager.h>

#include <algorithm>

namespace tvn {
namespace {

void replaceChild(Gtk::Box& column, Gtk::Widget& child) {
  while (auto* old = column.get_first_child()) column.remove(*old);
  column.append(child);
}

using Size = LogRow::Size;

Size sizeOf(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize) {
  Size size;
  // A hidden widget reports zero for both sizes, so its width falls to the columns still shown.
  if (!widget.get_visible()) return size;
  int b1 = -1, b2 = -1;
  widget.measure(orientation, forSize, size.minimum, size.natural, b1, b2);
  return size;
}

}  // namespace

// Lays out the three columns side by side. The margin and trailing columns take their own
// widths (their natural ones where the row has room) and the content column the rest, as a
// box with an expanding middle child would, but each column is asked for its height only at
// the width it gets.
class LogRow::Columns : public Gtk::LayoutManager {
 public:
  explicit Columns(LogRow& row) : Glib::ObjectBase("TvnLogRowColumns"), row_(row) {}

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget&) const override {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
  }

  void measure_vfunc(const Gtk::Widget&, Gtk::Orientation orientation, int forSize, int& minimum,
                     int& natural, int& minimumBaseline, int& naturalBaseline) const override {
    // -1 tells GTK that the row has no baseline to align on.
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
      for (const Gtk::Widget* column : {&row_.margin_, &row_.content_, &row_.trailing_}) {
        const Size size = sizeOf(*column, Gtk::Orientation::HORIZONTAL, -1);
        minimum += size.minimum;
        natural += size.natural;
      }
      return;
    }
    const Widths widths = widthsAt(forSize);
    for (const auto& [column, width] :
         {std::pair<const Gtk::Widget*, int>{&row_.margin_, widths.margin},
          {&row_.content_, widths.content},
          {&row_.trailing_, widths.trailing}}) {
      // The row is as high as its tallest column. A width of -1 asks for the height with no width
      // set.
      const Size size = sizeOf(*column, Gtk::Orientation::VERTICAL, width);
      minimum = std::max(minimum, size.minimum);
      natural = std::max(natural, size.natural);
    }
  }

  void allocate_vfunc(const Gtk::Widget&, int width, int height, int) override {
    const Widths widths = widthsAt(width);
    int x = 0;
    for (const auto& [column, w] : {std::pair<Gtk::Widget*, int>{&row_.margin_, widths.margin},
                                    {&row_.content_, widths.content},
                                    {&row_.trailing_, widths.trailing}}) {
      if (!column->get_visible()) continue;
      column->size_allocate(Gtk::Allocation(x, 0, w, height), -1);
      x += w;
    }
  }

 private:
  // The columns' widths in a row `width` wide; -1 where the row's width is not known.
  Widths widthsAt(int width) const {
    const Size margin = sizeOf(row_.margin_, Gtk::Orientation::HORIZONTAL, -1);
    const Size content = sizeOf(row_.content_, Gtk::Orientation::HORIZONTAL, -1);
    const Size trailing = sizeOf(row_.trailing_, Gtk::Orientation::HORIZONTAL, -1);
    if (width < 0) return {margin.natural, -1, trailing.natural};
    return share(width, margin, content, trailing);
  }

  LogRow& row_;
};

// With width 600, margin 148/148, content 50/300 and trailing 40/60 (minimum/natural), 362 pixels
// are spare: the margin takes 0, the trailing column 20 and the content 342, giving 148, 392 and
// 60. In a row narrower than the minimums, nothing is spare and the columns keep their minimums,
// running past the row's edge.
LogRow::Widths LogRow::share(int width, Size margin, Size content, Size trailing) {
  Widths out{margin.minimum, content.minimum, trailing.minimum};
  int extra = std::max(0, width - margin.minimum - content.minimum - trailing.minimum);
  const int marginGrows = std::min(extra, margin.natural - margin.minimum);
  out.margin += marginGrows;
  extra -= marginGrows;
  const int trailingGrows = std::min(extra, trailing.natural - trailing.minimum);
  out.trailing += trailingGrows;
  extra -= trailingGrows;
  out.content += extra;
  return out;
}

LogRow::LogRow() : Gtk::Box(Gtk::Orientation::HORIZONTAL) {
  // The layout keeps a reference to this row and reads its three column members at each measure.
  set_layout_manager(Glib::make_refptr_for_instance(new Columns(*this)));
  margin_.set_size_request(kMarginWidth, 1);
  // GTK counts a widget's margins in its measured size but not in its size request, so this column
  // measures at least 126 + 22 = 148 pixels wide.
  margin_.set_margin_end(kMarginGap);
  margin_.set_valign(Gtk::Align::START);
  // The layout above ignores this flag, but GTK passes it up, so the row itself asks for spare
  // width from its parent.
  content_.set_hexpand(true);
  content_.set_valign(Gtk::Align::START);
  trailing_.set_size_request(kTrailingWidth, 1);
  trailing_.set_valign(Gtk::Align::START);
  append(margin_);
  append(content_);
  append(trailing_);
}

void LogRow::setMargin(Gtk::Widget& child) {
  child.set_halign(Gtk::Align::END);
  child.set_valign(Gtk::Align::START);
  replaceChild(margin_, child);
}

void LogRow::setContent(Gtk::Widget& child) {
  child.set_hexpand(true);
  replaceChild(content_, child);
}

void LogRow::setTrailing(Gtk::Widget& child) {
  child.set_halign(Gtk::Align::END);
  child.set_valign(Gtk::Align::START);
  replaceChild(trailing_, child);
}

}  // namespace tvn
