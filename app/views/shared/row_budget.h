// How many rows a long list makes: a screenful first (as many as its window is high, and a
// few more), then more each frame from the frame after the one that draws the first, until
// every row is made. GTK 4.8 binds every row a list's model holds up to a few hundred before
// the first frame, so the lists hand it their places a screenful at a time.
#pragma once

#include <glib.h>

#include <functional>

#include <gtkmm/widget.h>

namespace tvn {

class RowBudget {
 public:
  struct Sizes {
    int rowGuess;    // a row's height before any is drawn
    guint margin;    // rows beyond the screenful
    guint perFrame;  // rows added each frame
    guint most;      // past this many, every row at once
  };

  RowBudget(Gtk::Widget& list, Sizes sizes) : list_(list), sizes_(sizes) {}
  ~RowBudget();
  RowBudget(const RowBudget&) = delete;
  RowBudget& operator=(const RowBudget&) = delete;

  bool sized() const { return cap_ != 0; }
  // The rows to make now (G_MAXUINT once every row may be made); the first call sizes the
  // screenful from the list's window.
  guint cap();
  // While fewer rows may be made than `wanted` gives, adds rows each frame from the next one
  // and calls `grown` after each step.
  void grow(std::function<size_t()> wanted, std::function<void()> grown);
  // A screenful again, as when the list first shows (another filter lists other rows).
  void restart();

 private:
  Gtk::Widget& list_;
  Sizes sizes_;
  guint cap_ = 0;
  guint tick_ = 0;
  gint64 from_ = -1;  // the frame the growing started in
};

}  // namespace tvn
