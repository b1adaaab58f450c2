// The text of a note: its paragraphs one under another, each wrapped to the width it gets,
// drawn with Pango by this one widget rather than by a label per paragraph, with the
// note's #tags as links. The links are found under a point (the row's clicks and pointer
// use that), take the keyboard one after another with Tab as a label's links do, and open
// with Enter. The colours come from the stylesheet: the text's from the widget's own colour,
// the links' from the sheet's "tvn_note_link" colour.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gdkmm/rectangle.h>
#include <glibmm/extraclassinit.h>
#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include "log/log_page.h"

namespace tvn {

// The class set-up of NoteText (a base of it, so that it runs when the type is made).
class NoteTextClass : public Glib::ExtraClassInit {
 protected:
  NoteTextClass();
};

class NoteText : public NoteTextClass, public Gtk::Widget {
 public:
  NoteText();
  ~NoteText() override;

  // Shows a note's body: lines `lineHeight` pixels high, `spacing` pixels between
  // paragraphs, struck through when `reversed`, the Chinese face over the marks that take
  // it when `chinese`. The same text again changes nothing.
  void set(const std::string& body, bool reversed, bool chinese, int lineHeight, int spacing);

  // The paragraphs' plain texts.
  std::vector<std::string> paragraphs() const;
  // The URL of the link under a point of this widget, if any.
  std::optional<std::string> linkAt(double x, double y) const;
  // Where the links are, in order: the box of each one's first character.
  std::vector<Gdk::Rectangle> linkAreas() const;
  // The link that has the keyboard, if any (an index into the links).
  std::optional<size_t> focusedLink() const { return focusLink_; }

  // Runs when a link is opened with the keyboard, with its URL.
  std::function<void(const std::string& url)> onLink;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

 private:
  struct Paragraph {
    std::string text;
    std::vector<TagLink> links;
  };
  // A paragraph laid out in the face. Laid-out paragraphs are shared by every text that
  // shows the same body in the same face, settings and colours (see makeLayouts): a list
  // gives its rows over and again to notes it showed a moment before, and laying a note's
  // text out is most of what showing it costs.
  struct Shaped {
    Glib::RefPtr<Pango::Layout> layout;
    int natural = -1;  // unwrapped width in pixels, -1 until needed
    int minimum = 0;   // the widest character's width
    // Heights at the widths asked about lately (Pango units): a list asks its rows about a
    // few widths in turn while it settles, and each new width means breaking lines again.
    std::vector<std::pair<int, int>> heights;
  };
  using Layouts = std::vector<Shaped>;
  static constexpr size_t kHeightsKept = 6;

  friend class NoteTextClass;
  static gboolean focusCallback(GtkWidget* widget, GtkDirectionType direction);
  static gboolean activateCallback(GtkWidget* widget, GVariant*, gpointer);
  bool focusStep(GtkDirectionType direction);

  void makeLayouts() const;
  // The key of the laid-out paragraphs this text would share.
  std::string layoutKey(const GdkRGBA& links) const;
  std::shared_ptr<Layouts> layOut(const GdkRGBA& links) const;
  void widths(Shaped& paragraph) const;
  int heightAt(Shaped& paragraph, int width) const;
  // Breaks a paragraph's lines at a width, as heightAt measured them, before it is drawn or
  // a point in it is looked up: another text may have used the same layout at another width.
  static void fit(Shaped& paragraph, int width);
  // The paragraph is laid out on one line that `width` holds.
  static bool oneLine(const Shaped& paragraph, int width);
  // The paragraph and the byte of its text under a point, if any.
  std::optional<std::pair<size_t, int>> indexAt(double x, double y) const;
  // The links' colour from the stylesheet.
  GdkRGBA linkColour() const;
  size_t linkCount() const;
  std::pair<size_t, const TagLink*> linkAtIndex(size_t n) const;

  std::string body_;
  bool reversed_ = false;
  bool chinese_ = false;
  int lineHeight_ = 0;
  int spacing_ = 0;
  mutable bool laidOut_ = false;
  mutable guint serial_ = 0;  // of the Pango context the layouts were made in
  std::vector<Paragraph> paragraphs_;
  mutable std::shared_ptr<Layouts> layouts_;
  // What in the Pango context lays text out, as of `serial_`; part of the layouts' key.
  mutable std::string contextKey_;
  mutable std::optional<GdkRGBA> linkColour_;  // as the layouts have it
  std::optional<size_t> focusLink_;
  int width_ = 0;
  // The width a note's text was last given, shared by all.
  static inline int lastWidth_ = 0;
};

}  // namespace tvn
