/*
 * Shows one note as a row that can be bound again: time and marks in a leading column, the text
 * with an optional thread button under it, and a menu button at the trailing edge. set() compares
 * the new arguments with the last ones and redoes only what differs. Measuring and allocating both
 * take their widths from columnsAt(), so they agree on where the text wraps. Clicks and menu
 * choices go through later(), which runs them on an idle turn and drops them if the row has been
 * destroyed by then. The day heading and the thread button are made on first need, so their
 * pointers can be null.
 */
#include "views/log/note_line.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/popover.h>
#include <gtkmm/tooltip.h>
#include <pangomm/attrlist.h>

#include <algorithm>

#include "log/log_font_files.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/log/log_fonts.h"
#include "views/log/log_row.h"
#include "views/shared/menu_items.h"

namespace tvn {
namespace {

// A tooltip whose text is looked up when it is about to show: the rows of a long list are
// many, and a tooltip is seldom shown.
void tipOnDemand(Gtk::Widget& widget, const char* key) {
  // Without this flag GTK never asks for the tooltip. The key is kept as a bare pointer, so it
  // must outlive the widget, as a string literal does.
  widget.set_has_tooltip(true);
  widget.signal_query_tooltip().connect(
      [key](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tip) {
        tip->set_text(t(key));
        return true;
      },
      false);
}

}  // namespace

NoteLine::NoteLine(AppModel& model, const NoteLineHandlers& handlers)
    : model_(model), handlers_(handlers) {
  add_css_class("tvn-note-line");
  // A day heading wider than its column is placed at a negative x; visible overflow keeps the row
  // from clipping it.
  set_overflow(Gtk::Overflow::VISIBLE);

  margin_.set_parent(*this);
  text_.set_parent(*this);
  text_.onLink = [this](const std::string& url) { openLink(url); };
  more_.set_parent(*this);

  more_.set_icon_name("view-more-symbolic");
  more_.add_css_class("flat");
  more_.add_css_class("tvn-note-more");
  more_.set_size_request(28, 28);
  tipOnDemand(more_, "log.more");
  accessible::label(more_, t("log.more"));
  // Made transparent rather than hidden: a hidden button would measure as nothing, and the columns
  // could shift whenever the pointer came in.
  more_.set_opacity(0);
  more_.signal_clicked().connect([this] { popMenu(&more_); });

  auto motion = Gtk::EventControllerMotion::create();
  motion->signal_enter().connect([this](double x, double y) {
    setHovering(true);
    pointAt(x, y);
  });
  motion->signal_motion().connect([this](double x, double y) { pointAt(x, y); });
  motion->signal_leave().connect([this] { setHovering(false); });
  add_controller(motion);

  // Pick mode: the whole row is one target and nothing inside it takes the click. Out of
  // it, Ctrl+click on the text adds the note to the choice, alongside the text's own clicks.
  auto press = Gtk::GestureClick::create();
  press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The lambda holds a plain pointer to its own gesture. A counted reference would make the
  // gesture keep itself alive.
  press->signal_pressed().connect([this, press = press.get()](int, double x, double y) {
    pressedLink_.reset();
    if (args_.pick == NotePick::pickable) {
      // Claiming the press takes it away from the gestures of the text and the buttons inside the
      // row.
      press->set_state(Gtk::EventSequenceState::CLAIMED);
      pickClick();
      return;
    }
    if ((press->get_current_event_state() & Gdk::ModifierType::CONTROL_MASK) !=
        Gdk::ModifierType::CONTROL_MASK) {
      // A link opens when the button goes up over the link it went down on.
      if (press->get_current_button() == GDK_BUTTON_PRIMARY) pressedLink_ = linkAt(x, y);
      return;
    }
    if (pick(x, y) == &text_) controlClick();
  });
  press->signal_released().connect([this](int, double x, double y) {
    auto link = std::move(pressedLink_);
    // A moved-from optional still counts as holding a value, so it is emptied explicitly.
    pressedLink_.reset();
    // Pressing on one link and letting go on another, or on plain text, opens nothing.
    if (link && linkAt(x, y) == link) openLink(*link);
  });
  press->signal_cancel().connect([this](Gdk::EventSequence*) { pressedLink_.reset(); });
  add_controller(press);

  auto context = Gtk::GestureClick::create();
  context->set_button(GDK_BUTTON_SECONDARY);
  context->signal_pressed().connect([this, context = context.get()](int, double x, double) {
    context->set_state(Gtk::EventSequenceState::CLAIMED);
    popMenu(nullptr, x);
  });
  add_controller(context);

  // The serial is stored together with the new line height, so the next set() does not take the
  // row for one with an outdated face. A row that has had no note yet has no text to fill.
  fontsChanged_ = LogFonts::shared().changed().connect([this] {
    LogFonts::shared().use(*this);
    contextSerial_ = pango_context_get_serial(get_pango_context()->gobj());
    lineHeight_ = LogFonts::shared().lineHeight(get_pango_context());
    spacing_ = NoteSpacing::of(lineHeight_);
    if (filled_) fillText();
    queue_resize();
  });
  LogFonts::shared().use(*this);
}

NoteLine::~NoteLine() {
  *alive_ = false;
  fontsChanged_.disconnect();
  // These children were attached directly to the row, with no container to release them, so each
  // is detached by hand. The heading and the hint may never have been made.
  if (day_) day_->unparent();
  margin_.unparent();
  text_.unparent();
  if (hint_) hint_->unparent();
  more_.unparent();
}

void NoteLine::set(const NoteLineArgs& args, const std::map<std::string, Matter>& matters) {
  // A row is bound again on every change of the list; what it already shows stays as it is,
  // so that only rows whose note changed are laid out again.
  // The face's line height follows the row's Pango context, which changes as the row
  // comes into a window and when the log's fonts arrive.
  const guint serial = pango_context_get_serial(get_pango_context()->gobj());
  const bool sameFace = lineHeight_ >= 0 && serial == contextSerial_;
  if (!sameFace) {
    contextSerial_ = serial;
    lineHeight_ = LogFonts::shared().lineHeight(get_pango_context());
    spacing_ = NoteSpacing::of(lineHeight_);
  }
  // A row with no note yet, or with a changed face, counts as different in every respect, so all
  // the shortcuts below are off for it.
  const bool fresh = !filled_ || !sameFace;
  const bool same = !fresh && args == args_;
  const bool sameBody =
      !fresh && args.note.body == args_.note.body && args.note.reversed == args_.note.reversed;
  // The comparisons have to come before args_ is overwritten on the next line.
  const bool sameSpace = !fresh && args.newDay == args_.newDay && args.first == args_.first;
  args_ = args;
  filled_ = true;
  // The hint and the menu are filled even when the arguments are equal, because they also depend
  // on the threads: a reply to this note changes its count but not the note.
  fillHint(matters);
  menuKeys_ = noteMenu(args.note, args.off, args.inMatter, matters, model_.log.notes().size());
  if (same) return;

  if (day_) day_->set_visible(false);
  if (args.newDay) {
    // With no calendar to be had, the row keeps the space for a new day but shows no heading.
    if (auto calendar = model_.log.logCalendar()) {
      dayLabel().set_visible(true);
      day_->set_text(dayHeading(args.note.at, *calendar, NotesLog::nowMilliseconds()));
    }
  }
  // The time in whole seconds, as the note's moment is shown.
  margin_.set(model_.log.shortTime(args.note.at / 1000 * 1000), args.note.decision,
              args.note.reversed, args.showDone);
  if (!sameBody) fillText();
  if (args.chosen)
    text_.add_css_class("tvn-note-chosen");
  else
    text_.remove_css_class("tvn-note-chosen");

  set_opacity(args.pick == NotePick::dim ? 0.28 : 1);
  set_can_target(args.pick != NotePick::dim);
  if (args.pick == NotePick::pickable)
    add_css_class("tvn-pickable");
  else
    remove_css_class("tvn-pickable");
  // The row stops being a target while the pointer may still be over it, so the hover look is
  // cleared here.
  if (args.pick == NotePick::dim) setHovering(false);
  if (!sameBody) accessible::labelSoon(*this, NotesLog::matterName(args.note.body));
  // The room above the row depends on these two arguments, and no child's own resize would account
  // for it.
  if (!sameSpace) queue_resize();
}

// Needs lineHeight_ and spacing_ to be current, so both callers update them first. The line height
// handed on is the face's plus the extra spacing: 20 and 6 would give 26.
void NoteLine::fillText() {
  text_.set(args_.note.body, args_.note.reversed, LogFontFiles::hasHan(args_.note.body),
            lineHeight_ + spacing_.line, spacing_.paragraph);
}

void NoteLine::fillHint(const std::map<std::string, Matter>& matters) {
  hintKey_.clear();
  const Matter* thread = nullptr;
  if (!args_.inMatter) {
    // A note in a thread carries the thread's key in line. One with an empty line may itself head
    // a thread, which is then found under its own uid.
    const std::string& key = args_.note.line.empty() ? args_.note.uid : args_.note.line;
    if (auto it = matters.find(key); it != matters.end()) thread = &it->second;
  }
  if (!thread) {
    if (hint_) hint_->set_visible(false);
    return;
  }
  hint().set_visible(true);
  // The key is copied because the thread pointer leads into the caller's map and is good only
  // during this call.
  hintKey_ = thread->key;
  if (!args_.note.line.empty()) {
    hintText_->set_text(thread->name);
    accessible::labelSoon(*hint_, thread->name);
  } else {
    // The heading note is not counted: a thread of 4 notes shows 3. The size is made signed before
    // the subtraction, so it cannot wrap round.
    const auto n = static_cast<std::int64_t>(thread->notes.size()) - 1;
    hintText_->set_text(t("log.more", {}, n));
    accessible::labelSoon(*hint_, t("log.more", {}, n));
  }
}

// Built on first use, since many rows belong to no thread. It starts hidden, and fillHint() shows
// it once it has something to say.
Gtk::Button& NoteLine::hint() {
  if (hint_) return *hint_;
  hint_ = Gtk::make_managed<Gtk::Button>();
  hint_->add_css_class("flat");
  hint_->add_css_class("tvn-note-hint");
  hint_->set_halign(Gtk::Align::START);
  hint_->set_margin_top(6);
  tipOnDemand(*hint_, "log.open_thread");
  hint_->set_visible(false);
  auto* hintBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  accessible::decorative(*icon);
  icon->set_from_icon_name("go-jump-symbolic");
  icon->set_pixel_size(10);
  icon->add_css_class("tvn-tertiary");
  hintBox->append(*icon);
  hintText_ = Gtk::make_managed<HintLabel>();
  hintText_->add_css_class("tvn-secondary");
  hintBox->append(*hintText_);
  hint_->set_child(*hintBox);
  hint_->signal_clicked().connect([this] {
    // Copied at the click: the row may be bound to another note before the idle turn comes, and
    // hintKey_ would then name the wrong thread.
    const std::string key = hintKey_;
    if (handlers_.onOpen) later([this, key] { handlers_.onOpen(key); });
  });
  // Sets the parent as well as the place among the children, right after the text.
  hint_->insert_after(*this, text_);
  return *hint_;
}

Gtk::Label& NoteLine::dayLabel() {
  if (day_) return *day_;
  day_ = Gtk::make_managed<Gtk::Label>();
  day_->add_css_class("tvn-log-day");
  day_->set_visible(false);
  day_->insert_before(*this, margin_);
  return *day_;
}

// The point comes in the row's coordinates and is moved into the text's before the lookup. If GTK
// cannot relate the two widgets, there is no link.
std::optional<std::string> NoteLine::linkAt(double x, double y) const {
  double tx = 0, ty = 0;
  if (!gtk_widget_translate_coordinates(GTK_WIDGET(gobj()), GTK_WIDGET(text_.gobj()), x, y, &tx,
                                        &ty))
    return std::nullopt;
  return text_.linkAt(tx, ty);
}

// Runs on every pointer movement, so it touches the cursor only when the answer changes. In pick
// mode the whole row is one target, so links get no hand there.
void NoteLine::pointAt(double x, double y) {
  const bool over = args_.pick != NotePick::pickable && linkAt(x, y).has_value();
  if (over == overLink_) return;
  overLink_ = over;
  if (over)
    gtk_widget_set_cursor_from_name(GTK_WIDGET(text_.gobj()), "pointer");
  else
    gtk_widget_set_cursor(GTK_WIDGET(text_.gobj()), nullptr);
}

void NoteLine::setHovering(bool on) {
  hovering_ = on;
  more_.set_opacity(on ? 1 : 0);
  if (on)
    add_css_class("tvn-hover");
  else
    remove_css_class("tvn-hover");
  // Sends a point outside the row through pointAt(), so that setting and dropping the cursor stay
  // in one place.
  if (!on && overLink_) pointAt(-1, -1);
}

// Returns true for any tag link, even when no onTag handler is set, so that a tag is not passed on
// as an ordinary address.
bool NoteLine::openLink(const std::string& uri) {
  auto tag = tagOfLink(uri);
  if (!tag) return false;  // not a tag: the system's to open
  if (handlers_.onTag) {
    const std::string value = *tag;
    later([this, value] { handlers_.onTag(value); });
  }
  return true;
}

void NoteLine::pickClick() {
  if (args_.pick != NotePick::pickable || !handlers_.onPicked) return;
  const std::string uid = args_.note.uid;
  later([this, uid] { handlers_.onPicked(uid); });
}

void NoteLine::controlClick() {
  if (!handlers_.onChoose) return;
  const std::string uid = args_.note.uid;
  later([this, uid] { handlers_.onChoose(uid); });
}

// Compares the text key the menu item was made from; a key without a branch here does nothing, so
// a new one from noteMenu() needs its own. Handlers that may be unset are tested before the work
// is queued.
void NoteLine::runMenu(const std::string& key) {
  // A copy, so the uid and flags below stay those of the note the item was chosen for.
  const NoteRow note = args_.note;
  const std::string& uid = note.uid;
  auto& log = model_.log;
  if (key == "log.back_to_log") {
    later([&log, uid] { log.markNoteBack(uid); });
  } else if (key == "log.done_thread" || key == "log.done_mark") {
    later([&log, uid] { log.markNotesDone({uid}); });
  } else if (key == "log.add_to") {
    if (handlers_.onAdd) later([this, uid] { handlers_.onAdd(uid); });
  } else if (key == "log.take_out") {
    later([&log, uid] { log.setNoteLine(uid, std::nullopt); });
  } else if (key == "log.put_in") {
    if (handlers_.onPut) later([this, uid] { handlers_.onPut(uid); });
  } else if (key == "log.mark_decision" || key == "log.unmark_decision") {
    // The new state is settled now, not on the idle turn: a marked note asks for false even if the
    // row is bound again in between.
    const bool on = !note.decision;
    later([&log, uid, on] { log.setNoteDecision(uid, on); });
  } else if (key == "log.reverse" || key == "log.restore") {
    const bool on = !note.reversed;
    later([&log, uid, on] { log.setNoteReversed(uid, on); });
  } else if (key == "log.select") {
    if (handlers_.onChoose) later([this, uid] { handlers_.onChoose(uid); });
  } else if (key == "log.copy") {
    later([&log, uid] { log.copyNote(uid); });
  } else if (key == "log.delete") {
    later([&log, uid] { log.deleteNote(uid); });
  }
}

void NoteLine::popMenu(Gtk::Widget* anchor, std::optional<double> x) {
  std::vector<ActionItem> items;
  for (const auto& key : menuKeys_) {
    // An empty key stands for a dividing line.
    if (key.empty()) {
      items.push_back(ActionItem::divider());
      continue;
    }
    ActionItem item;
    item.title = t(key);
    // The menu can outlast its row, so the shared flag is read before this is touched.
    item.handler = [this, key, alive = alive_] {
      if (*alive) runMenu(key);
    };
    items.push_back(std::move(item));
  }
  auto* popover = PopupMenu::pop(items, anchor ? anchor : this, false, this);
  // A right click's menu opens at the pointer's column, beside the whole note.
  if (popover && !anchor && x) {
    popover->set_pointing_to(PopupMenu::besideRow(*this, *x));
    popover->set_offset(0, 0);
  }
}

// The delay lets the current signal handler finish first, as the work may change the list and
// destroy this very row. The flag is shared with the closure, so it can still be read after the
// row is gone.
void NoteLine::later(std::function<void()> work) {
  Glib::signal_idle().connect_once([alive = alive_, work = std::move(work)] {
    if (*alive) work();
  });
}

// With a pad of 6 and a day gap of 20, a row that starts a day gets 26 pixels above it. The first
// row of the list gets just 6, having nothing to be set apart from.
int NoteLine::topSpace() const {
  return spacing_.pad + (args_.newDay && !args_.first ? spacing_.newDay : 0);
}

namespace {

using Size = LogRow::Size;

// A null or hidden widget yields the default Size, so callers can pass hint_ without checking
// whether it was made.
Size sizeOf(const Gtk::Widget* widget, Gtk::Orientation orientation, int forSize) {
  Size size;
  if (!widget || !widget->get_visible()) return size;
  int b1 = -1, b2 = -1;
  widget->measure(orientation, forSize, size.minimum, size.natural, b1, b2);
  return size;
}

// A side column: at least its own width, the child's where that is more.
Size sideColumn(const Gtk::Widget& child, int width, int gap) {
  const Size size = sizeOf(&child, Gtk::Orientation::HORIZONTAL, -1);
  // A child of 70 in a column of 60 with a gap of 12 gives 82; a child of 40 gives 72.
  return {std::max(width, size.minimum) + gap, std::max(width, size.natural) + gap};
}

}  // namespace

NoteLine::Columns NoteLine::columnsAt(int width) const {
  // As LogRow lays out its columns.
  const Size margin = sideColumn(margin_, LogRow::kMarginWidth, LogRow::kMarginGap);
  const Size trailing = sideColumn(more_, LogRow::kTrailingWidth, 0);
  Size content = sizeOf(&text_, Gtk::Orientation::HORIZONTAL, -1);
  const Size hint = sizeOf(hint_, Gtk::Orientation::HORIZONTAL, -1);
  // The hint sits in the text's column, so that column may not become narrower than the hint's
  // minimum.
  content.minimum = std::max(content.minimum, hint.minimum);
  const auto widths = LogRow::share(width, margin, content, trailing);
  return {widths.margin, widths.content, widths.trailing};
}

int NoteLine::columnsHeight(int width) const {
  const Columns columns = columnsAt(width);
  // Measured at the same width that size_allocate_vfunc() gives it: the column less the gap, or
  // its natural width if that is smaller. A different width could wrap differently and make the
  // row's height wrong.
  const int marginHeight =
      sizeOf(&margin_, Gtk::Orientation::VERTICAL,
             std::min(columns.margin - LogRow::kMarginGap,
                      sizeOf(&margin_, Gtk::Orientation::HORIZONTAL, -1).natural))
          .natural;
  // The text and the hint are stacked, so their heights add up, while the three columns stand side
  // by side and the tallest decides.
  const int contentHeight = sizeOf(&text_, Gtk::Orientation::VERTICAL, columns.content).natural +
                            sizeOf(hint_, Gtk::Orientation::VERTICAL, columns.content).natural;
  const int trailingHeight = sizeOf(&more_, Gtk::Orientation::VERTICAL, -1).natural;
  return std::max({marginHeight, contentHeight, trailingHeight});
}

Gtk::SizeRequestMode NoteLine::get_request_mode_vfunc() const {
  // The text wraps, so GTK must settle the width before it asks for the height.
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void NoteLine::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                             int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    const Size margin = sideColumn(margin_, LogRow::kMarginWidth, LogRow::kMarginGap);
    const Size trailing = sideColumn(more_, LogRow::kTrailingWidth, 0);
    Size content = sizeOf(&text_, Gtk::Orientation::HORIZONTAL, -1);
    const Size hint = sizeOf(hint_, Gtk::Orientation::HORIZONTAL, -1);
    minimum = margin.minimum + std::max(content.minimum, hint.minimum) + trailing.minimum;
    natural = margin.natural + std::max(content.natural, hint.natural) + trailing.natural;
    return;
  }
  int width = forSize;
  // No width was given, so the row's natural width is used; the call receives it in the place of
  // its natural result.
  if (width < 0) {
    int min = 0, b1 = -1, b2 = -1;
    measure_vfunc(Gtk::Orientation::HORIZONTAL, -1, min, width, b1, b2);
  }
  // Minimum and natural are equal, so a list has no reason to squeeze the row. topSpace() already
  // holds the pad above; the second one goes below.
  minimum = natural = columnsHeight(width) + topSpace() + spacing_.pad;
}

void NoteLine::size_allocate_vfunc(int width, int height, int) {
  const int top = topSpace();
  const Columns columns = columnsAt(width);
  // The margin at the trailing edge of its column, before the gap.
  const int marginRoom = columns.margin - LogRow::kMarginGap;
  const int marginWidth =
      std::min(marginRoom, sizeOf(&margin_, Gtk::Orientation::HORIZONTAL, -1).natural);
  const int marginHeight = sizeOf(&margin_, Gtk::Orientation::VERTICAL, marginWidth).natural;
  // Flush with the end of its column: in a room of 60, a margin 40 wide starts at x 20.
  margin_.size_allocate(Gtk::Allocation(marginRoom - marginWidth, top, marginWidth, marginHeight),
                        -1);
  // The text, and the hint under it at its own width.
  const int textHeight = sizeOf(&text_, Gtk::Orientation::VERTICAL, columns.content).natural;
  text_.size_allocate(Gtk::Allocation(columns.margin, top, columns.content, textHeight), -1);
  if (hint_ && hint_->get_visible()) {
    const int hintWidth =
        std::min(columns.content, sizeOf(hint_, Gtk::Orientation::HORIZONTAL, -1).natural);
    const int hintHeight = sizeOf(hint_, Gtk::Orientation::VERTICAL, hintWidth).natural;
    hint_->size_allocate(Gtk::Allocation(columns.margin, top + textHeight, hintWidth, hintHeight),
                         -1);
  }
  // The "…" button at the trailing edge.
  const Size moreWidth = sizeOf(&more_, Gtk::Orientation::HORIZONTAL, -1);
  const int buttonWidth = std::min(columns.trailing, moreWidth.natural);
  const int buttonHeight = sizeOf(&more_, Gtk::Orientation::VERTICAL, buttonWidth).natural;
  more_.size_allocate(Gtk::Allocation(width - buttonWidth, top, buttonWidth, buttonHeight), -1);
  // A menu open on the row is placed and sized again with it, as GTK asks of a widget that
  // holds popovers: otherwise it keeps the size it had when it first showed.
  for (auto* child = get_first_child(); child; child = child->get_next_sibling())
    if (auto* popover = dynamic_cast<Gtk::Popover*>(child)) popover->present();
  (void)height;
  // The heading is placed last, and rows without one leave here; layout that concerns every row
  // belongs above this line.
  if (!day_ || !day_->get_visible()) return;
  int min = 0, dayWidth = 0, dayHeight = 0, b1 = -1, b2 = -1;
  day_->measure(Gtk::Orientation::HORIZONTAL, -1, min, dayWidth, b1, b2);
  // Measured at its natural width, so the heading stays unwrapped.
  day_->measure(Gtk::Orientation::VERTICAL, dayWidth, min, dayHeight, b1, b2);
  // Above the time line, right-aligned with it, its foot 17 pixels above the line's foot.
  const int y = std::max(0, top + marginHeight - 17 - dayHeight);
  // The heading reaches up into the gap left for a new day. With top 40, a margin height of 20 and
  // a heading 18 high, y is 40 + 20 - 17 - 18 = 25; it never goes above the row's own top.
  day_->size_allocate(Gtk::Allocation(LogRow::kMarginWidth - dayWidth, y, dayWidth, dayHeight), -1);
}

}  // namespace tvn
