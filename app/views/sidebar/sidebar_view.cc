#include "views/sidebar/sidebar_view.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/accelerator.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/root.h>
#include <gtkmm/settings.h>
#include <gtkmm/signallistitemfactory.h>

#include <cmath>
#include <utility>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/sidebar/account_footer.h"
#include "views/sidebar/row_drag.h"
#include "views/sidebar/side_row_view.h"

namespace tvn {

namespace {

// A list of this many rows or more fills in over several frames; so many rows are added at
// a time, a screenful or more of the smallest rows each.
constexpr size_t kFillStep = 40;
// Opening or closing at least this many rows rebinds the rows below in place.
constexpr size_t kShiftAt = 16;
// A scroll moves this far, in wheel clicks, before it counts as sideways or not; a sideways
// one ends this long after its last step when its device tells no end of its own.
constexpr double kSwipeSlop = 0.3;
constexpr unsigned kSwipeIdleMs = 300;

}  // namespace

SidebarView::SidebarView(AppModel& model) : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model) {
  add_css_class("tvn-sidebar-view");

  // The search button opens the command palette.
  auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* glass = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*glass);
  glass->set_from_icon_name("system-search-symbolic");
  auto* words = Gtk::make_managed<Gtk::Label>(t("app.nav.search"));
  words->set_hexpand(true);
  words->set_xalign(0);
  auto* keys = Gtk::make_managed<Gtk::Label>(
      Gtk::Accelerator::get_label(GDK_KEY_k, Gdk::ModifierType::CONTROL_MASK));
  keys->add_css_class("tvn-search-keys");
  face->append(*glass);
  face->append(*words);
  face->append(*keys);
  search_.set_child(*face);
  search_.set_has_frame(false);
  search_.add_css_class("tvn-search-button");
  search_.add_css_class("tvn-secondary");
  accessible::label(search_, t("app.nav.search"));
  search_.signal_clicked().connect([this] { model_.navigation.showPalette = true; });
  append(search_);

  store_ = Gio::ListStore<Glib::Object>::create();
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* view = Gtk::make_managed<SideRowView>(model_, rename_);
    view->setItem(item->gobj());
    view->onGone([this](SideRowView* gone) { forget(gone); });
    views_.push_back(view);
    item->set_child(*view);
  });
  factory->signal_teardown().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    // A row still alive whose item goes; one already freed has been forgotten.
    std::vector<SideRowView*> leaving;
    for (auto* view : views_)
      if (view->item() == item->gobj()) leaving.push_back(view);
    for (auto* view : leaving) {
      view->onGone(nullptr);
      forget(view);
    }
  });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* view = dynamic_cast<SideRowView*>(item->get_child());
    if (!view) return;
    view->setKey(0);
    // While the model has changed since the list was built, the row is shown once the list
    // is up to date. While the list is being changed, a row bound at a place the changes
    // still move is bound again once they are done.
    if (pending_.connected()) return;
    fill(*view, true);
  });
  listView_.set_factory(factory);
  listView_.set_model(Gtk::NoSelection::create(store_));
  listView_.set_single_click_activate(true);
  listView_.add_css_class("tvn-side-list");
  accessible::label(listView_, t("app.nav.drafts"));
  listView_.signal_activate().connect([this](guint position) {
    // The row as its widget shows it, which is what was clicked.
    for (auto* view : views_)
      if (view->key() && gtk_list_item_get_position(view->item()) == position)
        return SideRowView::activate(model_, view->row());
    if (!pending_.connected() && position < list_.size())
      SideRowView::activate(model_, list_.row(position));
  });
  // The Menu key and Shift+F10 open the focused row's menu, as a right click does.
  auto menuKeys = Gtk::EventControllerKey::create();
  menuKeys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType state) {
        const auto held = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                   Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
        const bool menuKey = key == GDK_KEY_Menu && held == Gdk::ModifierType(0);
        const bool shiftF10 = key == GDK_KEY_F10 && held == Gdk::ModifierType::SHIFT_MASK;
        if (key == GDK_KEY_Escape && held == Gdk::ModifierType(0) && swiped_) {
          closeSwiped();
          return true;
        }
        if (!menuKey && !shiftF10) return false;
        auto* row = focusedRow();
        return row && row->showMenu();
      },
      false);
  listView_.add_controller(menuKeys);
  // One pointer watch and one right click for all the rows: the row under the pointer shows
  // its buttons, a right click on a draft or a folder opens its menu. The click is taken
  // before the row's own handling, which would choose the row; a right click in the rename
  // field is the field's.
  auto pointer = Gtk::EventControllerMotion::create();
  pointer->signal_enter().connect([this](double x, double y) { hover(rowAt(x, y)); });
  pointer->signal_motion().connect([this](double x, double y) { hover(rowAt(x, y)); });
  pointer->signal_leave().connect([this] { hover(nullptr); });
  listView_.add_controller(pointer);
  // One scroll watch swipes the row under the pointer sideways. Scrolls up and down go on to
  // the scrolled window. A touchpad tells when the fingers lift; a wheel's clicks end after
  // a pause.
  auto scroll = Gtk::EventControllerScroll::create();
  scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  scroll->signal_scroll_begin().connect([this] { swipeAxis_ = 0; });
  scroll->signal_scroll().connect(
      [this, scroll = scroll.get()](double dx, double dy) {
        GdkEvent* event =
            gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(scroll->gobj()));
        const bool wheel = event && gdk_scroll_event_get_direction(event) != GDK_SCROLL_SMOOTH;
        if (wheel) swipeAxis_ = 0;
        // Pixels stand as they are; a wheel's clicks, or their fractions, move a step each.
        const double step =
            gtk_event_controller_scroll_get_unit(scroll->gobj()) == GDK_SCROLL_UNIT_SURFACE
                ? 1
                : RowSwipe::kWheelStep;
        const bool took = swipe(dx * step, dy * step / RowSwipe::kWheelStep);
        swipeIdle_.disconnect();
        swipeIdle_ = Glib::signal_timeout().connect(
            [this] {
              swipeEnded();
              return false;
            },
            kSwipeIdleMs);
        return took;
      },
      false);
  scroll->signal_scroll_end().connect([this] { swipeEnded(); });
  listView_.add_controller(scroll);
  // A press anywhere in the list but on the shown swipe buttons puts them away.
  auto away = Gtk::GestureClick::create();
  away->set_button(0);
  away->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  away->signal_pressed().connect([this](int, double x, double y) {
    if (!swiped_) return;
    Gtk::Widget* picked = nullptr;
    rowAt(x, y, &picked);
    if (!swiped_->onSwipeButton(picked)) closeSwiped();
  });
  listView_.add_controller(away);
  auto context = Gtk::GestureClick::create();
  context->set_button(3);
  context->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  context->signal_pressed().connect([this, context = context.get()](int, double x, double y) {
    Gtk::Widget* picked = nullptr;
    auto* row = rowAt(x, y, &picked);
    if (!row) return;
    for (auto* at = picked; at && at != row; at = at->get_parent())
      if (dynamic_cast<Gtk::Entry*>(at)) return;
    double rowX = 0, rowY = 0;
    if (!listView_.translate_coordinates(*row, x, y, rowX, rowY)) return;
    if (row->showMenuAt(rowX)) context->set_state(Gtk::EventSequenceState::CLAIMED);
  });
  listView_.add_controller(context);
  // One drag source and one drop target for all the rows, each finding the row at the
  // pointer: a drag carries the row it was pressed on, a drop lands on the row under it.
  RowDrag::attach(listView_, model_, [this](double x, double y) -> std::optional<RowDragKind> {
    auto* row = rowAt(x, y);
    return row ? row->dragItem() : std::nullopt;
  });
  RowDrop::attach(
      listView_,
      {.accepts = [this](double x, double y) -> std::vector<std::string> {
         auto* row = rowAt(x, y);
         return row ? row->accepts() : std::vector<std::string>{};
       },
       .onMove = [this](double x, double y, bool taken) { dragOver(x, y, taken); },
       .onLeave = [this] { dragOver(0, 0, false); },
       .onDrop = [this](double x, double y, const std::string& type) -> RowDrop::Landing {
         auto* row = rowAt(x, y);
         double rowX = 0, rowY = 0;
         if (!row || !listView_.translate_coordinates(*row, x, y, rowX, rowY)) return {};
         return row->landing(rowY, type);
       }});
  scroller_.set_child(listView_);
  scroller_.set_vexpand(true);
  scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  append(scroller_);
  footer_.add_css_class("tvn-sidebar-footer");
  footer_.append(*Gtk::make_managed<AccountFooter>(model_));
  append(footer_);

  auto& library = model_.library;
  auto& nav = model_.navigation;
  auto later = [this] { scheduleRebuild(); };
  for (auto* signal : {&library.docs.changed(), &library.folders.changed(),
                       &library.closedGroups.changed(), &library.closedFolders.changed(),
                       &library.renamingFolder.changed(), &library.dragging.changed(),
                       &nav.route.changed(), &nav.currentUid.changed(), &nav.liveTitle.changed()})
    watching_.push_back(signal->connect(later));

  // Each rename starts afresh. The rows are rebound for it even when the list has not been
  // rebuilt since the last one ended.
  // The drop line and highlight follow the model's drag markers.
  for (auto* signal : {&library.dropLanding.changed(), &library.dropInto.changed()})
    watching_.push_back(signal->connect([this] {
      for (auto* view : views_) view->followMarks();
    }));

  watching_.push_back(library.renamingFolder.changed().connect([this] {
    const auto& renaming = model_.library.renamingFolder();
    if (renaming && *renaming == rename_->uid) return;
    *rename_ = RenameDraft{};
    if (renaming) {
      rename_->uid = *renaming;
      rename_->focused = true;
    }
    for (auto* view : views_)
      if (view->row().kind == SidebarRow::Kind::folder) view->setKey(0);
  }));

  auto settings = Gtk::Settings::get_default();
  if (settings)
    watching_.push_back(
        settings->property_gtk_xft_dpi().signal_changed().connect([this] { followMetrics(); }));
  followMetrics();

  // A screenful first, made alone; the whole list after the first frame, and its rows over
  // the next frames.
  const size_t first = screenful();
  list_ = sidebarList(lists_.source(), first);
  whole_ = list_.size() < first;
  resize(list_.size());
  if (!whole_)
    filling_ = listView_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
      // The first frame shows the first rows only.
      if (firstTick_) {
        firstTick_ = false;
        return true;
      }
      if (!whole_) rebuildNow();
      if (slots_ < list_.size()) fillStep();
      if (slots_ < list_.size()) return true;
      filling_ = 0;
      return false;
    });
}

SidebarView::~SidebarView() {
  if (filling_) listView_.remove_tick_callback(filling_);
  // The row widgets go now, while the list of them is still there.
  gtk_list_view_set_model(listView_.gobj(), nullptr);
  for (auto* view : views_) view->onGone(nullptr);
  views_.clear();
  pending_.disconnect();
  swipeIdle_.disconnect();
  for (auto& c : watching_) c.disconnect();
}

void SidebarView::forget(SideRowView* view) {
  for (auto** kept : {&hovered_, &dragTarget_, &swiping_, &swiped_})
    if (*kept == view) *kept = nullptr;
  std::erase(views_, view);
}

std::vector<SidebarRow> SidebarView::rows() const {
  std::vector<SidebarRow> out;
  out.reserve(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) out.push_back(list_.row(i));
  return out;
}

void SidebarView::scheduleRebuild() {
  if (pending_.connected()) return;
  // Before the next frame's layout, so that a frame never shows the rows of a state the
  // model has left, and never starved by a run of busy frames (a spinner, a loading page).
  pending_ = Glib::signal_idle().connect(
      [this] {
        rebuildNow();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void SidebarView::rebuildNow() {
  pending_.disconnect();
  SidebarList next = sidebarList(lists_.source());
  const auto edits = listSplices(list_.entries, next.entries);
  const bool filled = whole_ && slots_ == list_.size();
  list_ = std::move(next);
  whole_ = true;

  // Rows rebound now may take a rename field away from under the keyboard focus; that is
  // not the user leaving it.
  rename_->rebuilding = true;
  if (auto* row = focusedRow(); row && row->row().renaming && row->row().uid == rename_->uid)
    rename_->position = row->renameField().get_position();
  applying_ = true;
  if (!filled) {
    // Still filling in: the slots shown keep their places.
    resize(std::min(slots_, list_.size()));
  } else {
    for (const auto& edit : edits) {
      if (edit.removed == edit.count) continue;  // rebound in place below
      const size_t change =
          edit.removed > edit.count ? edit.removed - edit.count : edit.count - edit.removed;
      if (change >= kShiftAt && shiftable(edit.at))
        resize(slots_ + edit.count - edit.removed);
      else
        splice(edit.at, edit.removed, edit.count);
    }
  }
  applying_ = false;
  for (auto* view : views_) fill(*view, false);
  rename_->rebuilding = false;
}

void SidebarView::fill(SideRowView& view, bool always) {
  GtkListItem* item = view.item();
  const guint position = gtk_list_item_get_position(item);
  if (position == GTK_INVALID_LIST_POSITION || position >= list_.size()) return;
  if (!gtk_list_item_get_item(item)) return;
  const SideEntry& entry = list_.entries[position];
  if (!always && view.key() == entry.key) return;
  view.bind(list_.row(position));
  view.setKey(entry.key);
  gtk_list_item_set_activatable(item, entry.kind != SidebarRow::Kind::drop);
}

void SidebarView::splice(size_t at, size_t removed, size_t added) {
  std::vector<gpointer> slots(added);
  for (auto& slot : slots) slot = g_object_new(G_TYPE_OBJECT, nullptr);
  g_list_store_splice(G_LIST_STORE(store_->gobj()), static_cast<guint>(at),
                      static_cast<guint>(removed), slots.data(), static_cast<guint>(added));
  for (auto slot : slots) g_object_unref(slot);
  slots_ = slots_ - removed + added;
}

void SidebarView::resize(size_t count) {
  if (count > slots_)
    splice(slots_, 0, count - slots_);
  else if (count < slots_)
    splice(count, slots_ - count, 0);
}

bool SidebarView::shiftable(size_t at) {
  if (auto* focused = focusedRow(); focused && focused->item()) {
    const guint position = gtk_list_item_get_position(focused->item());
    if (position != GTK_INVALID_LIST_POSITION && position >= at) return false;
  }
  auto adjustment = listView_.get_vadjustment();
  if (!adjustment || adjustment->get_value() <= 0) return at > 0;
  // The row at the top of the view.
  for (auto* at_top = listView_.pick(listView_.get_width() / 2.0, 1); at_top;
       at_top = at_top->get_parent()) {
    if (at_top == &listView_) break;
    if (auto* view = dynamic_cast<SideRowView*>(at_top)) {
      const guint position = gtk_list_item_get_position(view->item());
      return position != GTK_INVALID_LIST_POSITION && position < at;
    }
    if (auto* inner = dynamic_cast<SideRowView*>(at_top->get_first_child())) {
      const guint position = gtk_list_item_get_position(inner->item());
      return position != GTK_INVALID_LIST_POSITION && position < at;
    }
  }
  return false;
}

size_t SidebarView::boundViews() const {
  size_t count = 0;
  for (auto* view : views_)
    if (gtk_list_item_get_item(view->item())) ++count;
  return count;
}

void SidebarView::fillStep() {
  const size_t before = boundViews();
  const size_t step = std::min(kFillStep, list_.size() - slots_);
  applying_ = true;
  resize(slots_ + step);
  // Once the list view makes no widget for some of the rows added, it makes none for the
  // rest either: they come at once.
  if (boundViews() - before < step) resize(list_.size());
  applying_ = false;
  for (auto* view : views_) fill(*view, false);
}

SideRowView* SidebarView::rowAt(double x, double y, Gtk::Widget** picked) {
  Gtk::Widget* at = listView_.pick(x, y);
  if (picked) *picked = at;
  for (; at && at != &listView_; at = at->get_parent())
    if (auto* row = dynamic_cast<SideRowView*>(at)) return row;
  return nullptr;
}

void SidebarView::hover(SideRowView* row) {
  if (row == hovered_) return;
  // The pointer leaving a row puts its swipe buttons away.
  if (swiped_ && swiped_ != row) closeSwiped();
  if (hovered_) hovered_->setHovering(false);
  hovered_ = row;
  if (row) row->setHovering(true);
}

bool SidebarView::swipe(double dx, double dy) {
  if (!swiping_) {
    // Decided once for each scroll: a touchpad's fingers never move quite straight.
    if (swipeAxis_ == 0) {
      swipeX_ += dx / RowSwipe::kWheelStep;
      swipeY_ += dy;
      if (std::abs(swipeX_) + std::abs(swipeY_) < kSwipeSlop) return false;
      swipeAxis_ = std::abs(swipeX_) > std::abs(swipeY_) ? 1 : -1;
      swipeX_ = swipeY_ = 0;
    }
    if (swipeAxis_ < 0 || !hovered_) return false;
    if (swiped_ && swiped_ != hovered_) closeSwiped();
    swiping_ = hovered_;
  }
  // The content follows the fingers: a scroll to the right moves it to the left.
  return swiping_->swipeBy(-dx);
}

void SidebarView::swipeEnded() {
  swipeIdle_.disconnect();
  swipeAxis_ = 0;
  swipeX_ = swipeY_ = 0;
  SideRowView* row = std::exchange(swiping_, nullptr);
  if (!row) return;
  if (row->swipeReleased())
    swiped_ = row;
  else if (swiped_ == row)
    swiped_ = nullptr;
}

void SidebarView::closeSwiped() {
  if (auto* row = std::exchange(swiped_, nullptr)) row->closeSwipe();
}

void SidebarView::dragOver(double x, double y, bool taken) {
  SideRowView* row = taken ? rowAt(x, y) : nullptr;
  if (row != dragTarget_) {
    if (dragTarget_) dragTarget_->dragLeft();
    dragTarget_ = row;
    if (row) row->dragEntered();
  }
  double rowX = 0, rowY = 0;
  if (row && listView_.translate_coordinates(*row, x, y, rowX, rowY)) row->dragMoved(rowY);
}

SideRowView* SidebarView::focusedRow() {
  auto* root = get_root();
  Gtk::Widget* focus = root ? root->get_focus() : nullptr;
  // The list focuses the row's item widget, which holds the row; or the focus is inside it.
  if (focus && focus != &listView_)
    if (auto* row = dynamic_cast<SideRowView*>(focus->get_first_child())) return row;
  for (auto* at = focus; at && at != &listView_; at = at->get_parent())
    if (auto* row = dynamic_cast<SideRowView*>(at)) return row;
  return nullptr;
}

// As many rows as the tallest screen holds at their least height; a window is no taller.
size_t SidebarView::screenful() const {
  int tallest = 0;
  if (auto display = Gdk::Display::get_default()) {
    auto monitors = display->get_monitors();
    for (guint i = 0; monitors && i < monitors->get_n_items(); ++i) {
      auto monitor = std::dynamic_pointer_cast<Gdk::Monitor>(monitors->get_object(i));
      if (!monitor) continue;
      Gdk::Rectangle area;
      monitor->get_geometry(area);
      tallest = std::max(tallest, area.get_height());
    }
  }
  const int row = SideMetrics::of(size_).rowHeight;
  if (tallest <= 0 || row <= 0) return kFillStep;
  return static_cast<size_t>((tallest + row - 1) / row);
}

// The desktop's text scaling picks the row sizes; the stylesheet holds each size's rules.
void SidebarView::followMetrics() {
  double factor = 1;
  if (auto settings = Gtk::Settings::get_default()) {
    const int dpi = settings->property_gtk_xft_dpi().get_value();
    if (dpi > 0) factor = dpi / (96.0 * 1024);
  }
  for (const char* size : {"tvn-side-small", "tvn-side-medium", "tvn-side-large"})
    remove_css_class(size);
  size_ = SideMetrics::forScale(factor);
  switch (size_) {
    case SideMetrics::Size::small:
      add_css_class("tvn-side-small");
      break;
    case SideMetrics::Size::medium:
      add_css_class("tvn-side-medium");
      break;
    case SideMetrics::Size::large:
      add_css_class("tvn-side-large");
      break;
  }
}

}  // namespace tvn
