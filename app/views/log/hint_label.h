// The text of a note's thread hint: one line, ellipsized at the end where the row is too
// narrow, drawn with Pango by this one widget. A list gives its rows over and again to other
// notes while it scrolls, and a label lays its text out anew each time; this widget shares
// the laid-out text with the hints that show the same text (see layout_cache.h). The colour
// comes from the stylesheet, the widget's own.
#pragma once

#include <memory>
#include <string>

#include <glibmm/extraclassinit.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include "views/log/layout_cache.h"

namespace tvn {

// The class set-up of HintLabel: assistive technologies read it as a label.
class HintLabelClass : public Glib::ExtraClassInit {
 protected:
  HintLabelClass();
};

class HintLabel : public HintLabelClass, public Gtk::Widget {
 public:
  HintLabel();
  ~HintLabel() override;

  // The same text again changes nothing.
  void set_text(const std::string& text);
  const std::string& get_text() const { return text_; }

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  struct Shaped {
    Glib::RefPtr<Pango::Layout> layout;
    int width = 0;  // unwrapped, in pixels
    int height = 0;
    int ellipsis = 0;  // the width at its narrowest, "…" alone
  };
  void lay() const;

  std::string text_;
  int width_ = 0;
  mutable std::shared_ptr<const Shaped> shaped_;
  mutable bool laidOut_ = false;
  mutable ContextKey contextKey_;  // of the context the layouts were made in
};

}  // namespace tvn
