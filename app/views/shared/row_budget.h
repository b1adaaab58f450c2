// How many rows a long list makes: a screenful first (as many as its window is high, and a
// few more), then more each frame from the frame after the one that draws the first, until
// every row is made. GTK 4.8 binds every row a list's model holds up to a few hundred before
// the first frame, so the lists hand it their places a screenful at a time. What a frame
// takes is sized by time, not by a count of rows: a row costs more on a slow or busy machine,
// and a frame that makes rows must stay short enough to keep up with typing and scrolling.
#pragma once

#include <glib.h>

#include <functional>

#include <gdkmm/frameclock.h>
#include <gtkmm/widget.h>

namespace tvn {

class RowBudget {
 public:
  struct Sizes {
    int rowGuess;    // a row's height before any is drawn
    guint margin;    // rows beyond the screenful
    guint perStep;   // rows added in one step; a frame takes steps while its time lasts
    guint most;      // past this many, every row at once
    gint64 frameMicros = kFrameMicros;  // the time a frame may spend on rows
  };
  // A quarter of a 60 Hz frame: the rest is left for the frame's own layout and drawing.
  static constexpr gint64 kFrameMicros = 4000;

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
  // Rows past the first `from` come a step at a time again, as when the list first shows: for
  // a list that grows by many rows at once, such as a search's answer with more matches.
  void resume(guint from);

  // The next frame has much to draw already (the rows in sight show other drafts): it makes
  // no rows, and the rows waiting come from the frame after it.
  void rest();

  // Runs `step` while the frame drawn now has time left for rows, on the monotonic clock;
  // every caller in one frame shares its time, and each frame runs at least one step. A
  // step's rows cost the frame more after it, as the frame lays them out and shows them:
  // that part is learnt from the frames drawn and counted in too.
  // `step` does one row's work and says whether any is left; gives whether all was done.
  bool spend(const Glib::RefPtr<Gdk::FrameClock>& clock, const std::function<bool()>& step);

 private:
  // As many rows as the list's window shows, and a few more.
  guint screenful() const;

  Gtk::Widget& list_;
  Sizes sizes_;
  guint cap_ = 0;
  guint tick_ = 0;
  gint64 from_ = -1;  // the frame the growing started in
  // Ends a frame in which steps ran: what the frame took after them, per step, is learnt.
  void painted();

  gint64 resting_ = -1;  // the frame that makes no rows
  gint64 frame_ = -1;  // the frame whose time is being spent, and how much of it
  gint64 spent_ = 0;
  guint steps_ = 0;        // the steps run in that frame
  gint64 stepsEnd_ = 0;    // when the last of them ended
  double afterStep_ = 0;   // what a step costs its frame after it, in microseconds
  Glib::RefPtr<Gdk::FrameClock> clock_;
  gulong paintedId_ = 0;
};

}  // namespace tvn
