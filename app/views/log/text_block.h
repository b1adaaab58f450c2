// The paragraphs of a note: wrapping labels one under another, `spacing` apart, each as
// wide as the block. The block measures its labels on copies of their own layouts instead
// of asking them: asked for its size, a wrapping label also works out its smallest width by
// breaking its text after every character, which costs many times what laying it out at
// the width it gets does, and a list measures a couple of hundred rows at once.
#pragma once

#include <utility>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

namespace tvn {

class TextBlock : public Gtk::Widget {
 public:
  TextBlock();
  ~TextBlock() override;

  // Takes a managed label at the end; `remove` lets one go.
  void append(Gtk::Label& label);
  void remove(Gtk::Label& label);
  void setSpacing(int spacing);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  // A label with copies of its layout: one unwrapped, one at the width last asked about.
  struct Text {
    Gtk::Label* label = nullptr;
    Glib::RefPtr<Pango::Layout> source;
    Glib::RefPtr<Pango::Layout> widest;
    Glib::RefPtr<Pango::Layout> wrapped;
    guint serial = 0;  // of the layouts' context: its fonts changed when this did
    int minimum = 0;
    int natural = 0;
    // Heights at the widths asked about lately (Pango units): a list asks its rows about a
    // few widths in turn while it settles, and each new width means breaking the lines
    // again.
    std::vector<std::pair<int, int>> heights;
  };
  static constexpr size_t kHeightsKept = 6;
  // Takes fresh copies when the label has made a new layout (its text or style changed).
  static void follow(Text& text);
  static int heightAt(Text& text, int width);

  mutable std::vector<Text> texts_;
  int spacing_ = 0;
};

}  // namespace tvn
