#include "views/shared/row_budget.h"

#include <algorithm>

#include <gtkmm/window.h>

namespace tvn {

RowBudget::~RowBudget() {
  if (tick_) list_.remove_tick_callback(tick_);
  if (clock_ && paintedId_) g_signal_handler_disconnect(clock_->gobj(), paintedId_);
}

guint RowBudget::screenful() const {
  auto* window = dynamic_cast<const Gtk::Window*>(list_.get_root());
  int high = window ? window->get_height() : 0;
  int wide = 0;
  if (window && high <= 0) window->get_default_size(wide, high);
  if (high <= 0) high = 1000;  // a window of no size yet: a tall one
  return std::clamp<guint>(static_cast<guint>(high / sizes_.rowGuess) + sizes_.margin, 8,
                           sizes_.most);
}

guint RowBudget::cap() {
  if (cap_ == 0) cap_ = screenful();
  return cap_;
}

void RowBudget::resume(guint from) {
  if (cap_ == 0 || from >= sizes_.most) return;
  cap_ = std::min(cap_, std::max(from, screenful()));
}

bool RowBudget::spend(const Glib::RefPtr<Gdk::FrameClock>& clock,
                      const std::function<bool()>& step) {
  if (clock && clock != clock_) {
    if (clock_ && paintedId_) g_signal_handler_disconnect(clock_->gobj(), paintedId_);
    clock_ = clock;
    paintedId_ = g_signal_connect_swapped(
        clock_->gobj(), "after-paint",
        G_CALLBACK(+[](RowBudget* self) { self->painted(); }), this);
  }
  const gint64 frame = clock ? clock->get_frame_counter() : -1;
  if (frame >= 0 && frame == resting_) return false;
  if (frame != frame_ || frame < 0) {
    frame_ = frame;
    spent_ = 0;
    steps_ = 0;
  }
  // The first step of a frame runs whatever it costs, so that the rows come on a slow
  // machine too; the others while the frame's time lasts.
  auto cost = [this] { return double(spent_) + afterStep_ * steps_; };
  while (steps_ == 0 || cost() < double(sizes_.frameMicros)) {
    const gint64 from = g_get_monotonic_time();
    const bool more = step();
    stepsEnd_ = g_get_monotonic_time();
    spent_ += stepsEnd_ - from;
    ++steps_;
    if (!more) return true;
  }
  return false;
}

void RowBudget::rest() {
  // Between frames the clock still counts the last one drawn.
  auto clock = list_.get_frame_clock();
  if (clock) resting_ = clock->get_frame_counter() + 1;
}

void RowBudget::painted() {
  if (steps_ == 0 || !clock_ || clock_->get_frame_counter() != frame_) return;
  // All of the frame after the steps is put down to them, the frame's own work too: a
  // frame making rows then stays within its time however little of it the rows took.
  const double after = double(g_get_monotonic_time() - stepsEnd_) / steps_;
  afterStep_ = afterStep_ == 0 ? after : (3 * afterStep_ + after) / 4;
  steps_ = 0;
}

void RowBudget::grow(std::function<size_t()> wanted, std::function<void()> grown) {
  if (tick_ || cap() == G_MAXUINT || cap_ >= wanted()) return;
  // Not in the frame that draws the first rows: from the one after it.
  from_ = -1;
  tick_ = list_.add_tick_callback([this, wanted = std::move(wanted), grown = std::move(grown)](
                                      const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (from_ < 0) from_ = clock->get_frame_counter();
    if (clock->get_frame_counter() == from_) return true;
    const bool done = spend(clock, [&] {
      const guint now = cap();
      cap_ = now + sizes_.perStep >= sizes_.most ? G_MAXUINT : now + sizes_.perStep;
      grown();
      return cap_ != G_MAXUINT && cap_ < wanted();
    });
    if (!done) return true;
    tick_ = 0;
    return false;
  });
}

void RowBudget::restart() {
  cap_ = 0;
  from_ = -1;
}

}  // namespace tvn
