#include "views/shared/row_budget.h"

#include <algorithm>

#include <gdkmm/frameclock.h>
#include <gtkmm/window.h>

namespace tvn {

RowBudget::~RowBudget() {
  if (tick_) list_.remove_tick_callback(tick_);
}

guint RowBudget::cap() {
  if (cap_ == 0) {
    auto* window = dynamic_cast<Gtk::Window*>(list_.get_root());
    int high = window ? window->get_height() : 0;
    int wide = 0;
    if (window && high <= 0) window->get_default_size(wide, high);
    if (high <= 0) high = 1000;  // a window of no size yet: a tall one
    cap_ = std::clamp<guint>(static_cast<guint>(high / sizes_.rowGuess) + sizes_.margin, 8,
                             sizes_.most);
  }
  return cap_;
}

void RowBudget::grow(std::function<size_t()> wanted, std::function<void()> grown) {
  if (tick_ || cap() == G_MAXUINT || cap_ >= wanted()) return;
  // Not in the frame that draws the first rows: from the one after it.
  from_ = -1;
  tick_ = list_.add_tick_callback([this, wanted = std::move(wanted), grown = std::move(grown)](
                                      const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (from_ < 0) from_ = clock->get_frame_counter();
    if (clock->get_frame_counter() == from_) return true;
    const guint now = cap();
    cap_ = now + sizes_.perFrame >= sizes_.most ? G_MAXUINT : now + sizes_.perFrame;
    grown();
    if (cap_ != G_MAXUINT && cap_ < wanted()) return true;
    tick_ = 0;
    return false;
  });
}

void RowBudget::restart() {
  cap_ = 0;
  from_ = -1;
}

}  // namespace tvn
