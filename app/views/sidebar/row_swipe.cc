#include "views/sidebar/row_swipe.h"

#include <graphene.h>

#include <algorithm>
#include <cmath>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {

namespace {

// The row's padding and border on each side: the parts of it outside its content box.
struct Margins {
  int left = 0, right = 0, top = 0, bottom = 0;
};

Margins outside(Gtk::Widget& row) {
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(row.gobj(), row.gobj(), &bounds)) return {};
  Margins m;
  m.left = static_cast<int>(std::lround(-bounds.origin.x));
  m.top = static_cast<int>(std::lround(-bounds.origin.y));
  m.right =
      std::max(0, static_cast<int>(std::lround(bounds.size.width)) - row.get_width() - m.left);
  m.bottom =
      std::max(0, static_cast<int>(std::lround(bounds.size.height)) - row.get_height() - m.top);
  return m;
}

}  // namespace

RowSwipe::RowSwipe(Gtk::Box& row, AppModel& model) : row_(row), model_(model) {
  button(pin, "tvn-swipe-pin", "view-pin-symbolic", "mac.menu.pin");
  button(archive, "tvn-swipe-archive", "package-x-generic-symbolic", "mac.menu.archive");
  button(trash, "tvn-swipe-trash", "user-trash-symbolic", "mac.menu.trash")
      .add_css_class("destructive-action");
}

Gtk::Button& RowSwipe::button(Action action, const char* style, const char* icon,
                              const char* text) {
  auto* made = Gtk::make_managed<Gtk::Button>();
  made->set_icon_name(icon);
  made->add_css_class("tvn-swipe-action");
  made->add_css_class(style);
  made->set_tooltip_text(t(text));
  accessible::label(*made, t(text));
  made->set_visible(false);
  made->signal_clicked().connect([this, action] { run(action); });
  row_.append(*made);
  buttons_[action] = made;
  return *made;
}

void RowSwipe::setDraft(const std::string& uid, bool pinned) {
  if (uid != uid_) close();
  uid_ = uid;
  if (pinned == pinned_) return;
  pinned_ = pinned;
  const std::string text = t(pinned ? "mac.menu.unpin" : "mac.menu.pin");
  buttons_[pin]->set_icon_name(pinned ? "tvn-unpin-symbolic" : "view-pin-symbolic");
  buttons_[pin]->set_tooltip_text(text);
  accessible::label(*buttons_[pin], text);
}

std::vector<RowSwipe::Action> RowSwipe::side(bool left) const {
  // The leading edge is the left one, or the right one in a right-to-left language.
  const bool leadingLeft = row_.get_direction() != Gtk::TextDirection::RTL;
  if (left == leadingLeft) return {pin};
  return {archive, trash};
}

int RowSwipe::fullWidth() const {
  const Margins m = outside(row_);
  return row_.get_width() + m.left + m.right;
}

void RowSwipe::moveBy(double dx) {
  const double full = fullWidth();
  held_ = false;
  travel_ = std::clamp(travel_ + dx, -full, full);
  setShift(static_cast<int>(std::lround(travel_)));
}

bool RowSwipe::release() {
  const int full = fullWidth();
  const bool left = shift_ > 0;
  const auto actions = side(left);
  const int swiped = std::abs(shift_);
  // Far enough, the first action of the edge runs at once; the user has seen it grow.
  if (swiped > 0 && swiped * 2 >= full) {
    run(actions.front());
    return false;
  }
  if (swiped < kButtonWidth) {
    close();
    return false;
  }
  const int settled = kButtonWidth * static_cast<int>(actions.size());
  setShift(left ? settled : -settled);
  travel_ = shift_;
  held_ = true;
  return true;
}

void RowSwipe::close() {
  held_ = false;
  travel_ = 0;
  setShift(0);
}

void RowSwipe::setShift(int shift) {
  if (shift == shift_) return;
  shift_ = shift;
  for (bool left : {true, false})
    for (Action action : side(left)) buttons_[action]->set_visible(left ? shift > 0 : shift < 0);
  // The content slid out of the row is cut at the row's edges.
  row_.set_overflow(shift != 0 ? Gtk::Overflow::HIDDEN : Gtk::Overflow::VISIBLE);
  row_.queue_allocate();
}

void RowSwipe::run(Action action) {
  // The row goes back first: the action may rebuild the list and give the row another draft.
  const std::string uid = uid_;
  close();
  auto& library = model_.library;
  switch (action) {
    case pin:
      library.togglePin(uid);
      break;
    case archive:
      library.setArchived(uid, true);
      break;
    case trash:
      library.trash(uid);
      break;
    case kActions:
      break;
  }
}

bool RowSwipe::holds(const Gtk::Widget* widget) const {
  for (const Gtk::Widget* at = widget; at && at != &row_; at = at->get_parent())
    for (auto* b : buttons_)
      if (at == b) return true;
  return false;
}

std::vector<Gtk::Button*> RowSwipe::shown() const {
  std::vector<Gtk::Button*> out;
  const bool leadingLeft = row_.get_direction() != Gtk::TextDirection::RTL;
  for (bool left : {leadingLeft, !leadingLeft})
    for (Action action : side(left))
      if (buttons_[action]->get_visible()) out.push_back(buttons_[action]);
  return out;
}

void RowSwipe::allocate(int width, int height) {
  if (shift_ == 0) return;
  const Margins m = outside(row_);
  const bool left = shift_ > 0;
  const auto actions = side(left);
  const int n = static_cast<int>(actions.size());
  // The uncovered part, from the row's edge to the content's: the buttons share it, each at
  // least a button wide, the innermost against the content. Past half the row the outermost
  // takes all but the others' least, telling that letting go now runs its action.
  const int uncovered = left ? shift_ + m.left : -shift_ + m.right;
  const bool full = std::abs(shift_) * 2 >= fullWidth();
  const int inner = full ? kButtonWidth : std::max(kButtonWidth, uncovered / n);
  const int outer = std::max(kButtonWidth, uncovered - (n - 1) * inner);
  // From the content outwards, innermost first.
  int edge = left ? shift_ : width + shift_;
  for (int i = n - 1; i >= 0; --i) {
    const int each = i == 0 ? outer : inner;
    const int x = left ? edge - each : edge;
    buttons_[actions[static_cast<size_t>(i)]]->size_allocate(
        Gtk::Allocation(x, -m.top, each, height + m.top + m.bottom), -1);
    edge = left ? x : x + each;
  }
}

}  // namespace tvn
