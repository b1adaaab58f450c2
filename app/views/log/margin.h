// The left column of a note or of a composer: the done label, the decision (or reversed)
// label and the time of day, on one line, never wrapped, drawn with Pango by this one widget
// (a list binds many rows at once). The day heading is the note row's, which places it above
// this line. The colours come from the stylesheet: the widget's own for the line, the
// sheet's "tvn_log_decision" colour for the decision label.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glibmm/extraclassinit.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include "views/log/layout_cache.h"

namespace tvn {

// The class set-up of Margin: assistive technologies read it as a label.
class MarginClass : public Glib::ExtraClassInit {
 protected:
  MarginClass();
};

class Margin : public MarginClass, public Gtk::Widget {
 public:
  Margin();
  ~Margin() override;

  void set(const std::string& time, bool decision, bool reversed, bool done);
  // What the margin shows, the labels and the time joined by spaces.
  std::string shown() const;

 protected:
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  static constexpr int kSpacing = 7;
  struct Part {
    std::string text;
    bool strong = false;   // the decision label: heavier, in the decision colour
    bool figures = false;  // the time: figures of one width
    bool operator==(const Part&) const = default;
  };
  // The parts' layouts, made when first measured or drawn.
  void lay() const;

  std::vector<Part> parts_;
  // Shared with the margins that show the same parts (see layout_cache.h).
  using Layouts = std::vector<Glib::RefPtr<Pango::Layout>>;
  mutable std::shared_ptr<const Layouts> layouts_ = std::make_shared<Layouts>();
  mutable bool laidOut_ = false;
  mutable ContextKey contextKey_;  // of the context the layouts were made in
};

}  // namespace tvn
