// A column that takes the whole width it is given and centres its content in it, never
// wider than a cap: the pages' readable column, and each row of a long list lined up under
// it. Narrower space shrinks the content down to what it needs.
#pragma once

#include <gtkmm/box.h>

namespace tvn {

class PageColumn : public Gtk::Box {
 public:
  explicit PageColumn(int maxWidth, Gtk::Orientation orientation = Gtk::Orientation::VERTICAL,
                      int spacing = 0);

  // Children go into the capped content.
  void append(Gtk::Widget& child) { content_.append(child); }
  Gtk::Box& content() { return content_; }

 private:
  Gtk::Box content_;
};

}  // namespace tvn
