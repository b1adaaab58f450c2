#include "views/drafts/drafts_row.h"

#include <cmath>

#include <gdkmm/device.h>
#include <gdkmm/display.h>
#include <gdkmm/seat.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/settings.h>
#include <gtkmm/tooltip.h>

#include "model/app_model.h"
#include "model/drafts_list.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"
#include "views/sidebar/row_drag.h"

namespace tvn {
namespace {

// The modifiers held on the keyboard now; a button's click carries no event state.
Gdk::ModifierType heldNow(Gtk::Widget& widget) {
  auto seat = widget.get_display()->get_default_seat();
  auto keyboard = seat ? seat->get_keyboard() : nullptr;
  return keyboard ? keyboard->get_modifier_state() : Gdk::ModifierType{};
}

void setClass(Gtk::Widget& widget, const char* name, bool on) {
  if (on)
    widget.add_css_class(name);
  else
    widget.remove_css_class(name);
}

// A tooltip whose text is asked for only when it is about to show. Setting a tooltip's text
// on a shown widget asks the display where the pointer is, a round trip that a list making
// rows by the hundred cannot pay for each of their buttons.
void tip(Gtk::Widget& widget, std::function<std::string()> text) {
  widget.set_has_tooltip(true);
  widget.signal_query_tooltip().connect(
      [text = std::move(text)](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        tooltip->set_text(text());
        return true;
      },
      false);
}

void tip(Gtk::Widget& widget, const std::string& text) {
  tip(widget, [text] { return text; });
}

}  // namespace

DraftsRow::DraftsRow(AppModel& model, const Page& page)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), model_(model), page_(page) {
  add_css_class("tvn-draft-row");
  // The circle, in the margin before the card.
  pickColumn_.set_size_request(30, 60);
  pick_.set_has_frame(false);
  pick_.add_css_class("tvn-pick");
  pick_.set_size_request(30, 44);
  pick_.set_valign(Gtk::Align::CENTER);
  pick_.set_halign(Gtk::Align::CENTER);
  accessible::decorative(check_);
  check_.set_from_icon_name("object-select-symbolic");
  check_.set_pixel_size(10);
  check_.add_css_class("tvn-pick-circle");
  check_.set_halign(Gtk::Align::CENTER);
  check_.set_valign(Gtk::Align::CENTER);
  pick_.set_child(check_);
  const std::string select = t("library.select");
  tip(pick_, select);
  accessible::label(pick_, select);
  pick_.signal_clicked().connect([this] {
    page_.choose(doc_.uid, static_cast<bool>(heldNow(pick_) & Gdk::ModifierType::SHIFT_MASK));
  });
  pickColumn_.append(pick_);
  pickColumn_.set_valign(Gtk::Align::CENTER);
  append(pickColumn_);

  // The card.
  card_.add_css_class("tvn-card");
  card_.set_hexpand(true);
  card_.set_size_request(-1, 60);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::EllipsizeMode::END);
  title_.add_css_class("tvn-draft-title");
  line_.set_xalign(0);
  line_.set_ellipsize(Pango::EllipsizeMode::END);
  line_.add_css_class("tvn-draft-line");
  text_.set_hexpand(true);
  text_.set_valign(Gtk::Align::CENTER);
  text_.append(title_);
  text_.append(line_);
  card_.append(text_);
  words_.set_size_request(84, -1);
  words_.set_xalign(1);
  words_.add_css_class("tvn-draft-figure");
  card_.append(words_);
  when_.set_size_request(96, -1);
  when_.set_xalign(1);
  when_.add_css_class("tvn-draft-figure");
  card_.append(when_);

  actions_.set_size_request(64, -1);
  actions_.set_halign(Gtk::Align::END);
  actions_.set_valign(Gtk::Align::CENTER);
  iconButton(pin_, "view-pin-symbolic", t("library.action.pin"),
             [this] { return t(doc_.pinned ? "library.action.unpin" : "library.action.pin"); })
      .signal_clicked()
      .connect([this] { model_.library.togglePin(doc_.uid); });
  actions_.append(pin_);
  iconButton(more_, "view-more-horizontal-symbolic", t("library.action.more"))
      .signal_clicked()
      .connect([this] { page_.menu(doc_.uid, more_, -1, -1); });
  actions_.append(more_);
  card_.append(actions_);
  append(card_);

  // A click on the card opens or chooses; a secondary click shows the draft's menu. The
  // row's own buttons keep their clicks.
  auto primary = Gtk::GestureClick::create();
  primary->set_button(GDK_BUTTON_PRIMARY);
  primary->signal_pressed().connect([this, gesture = primary.get()](int, double x, double y) {
    pressedAt_ = {x, y};
    auto* at = card_.pick(x, y);
    const bool onAction = at && (at == &actions_ || at->is_ancestor(actions_));
    // Claimed at once otherwise, so the list's own row handling does not take it away.
    gesture->set_state(onAction ? Gtk::EventSequenceState::DENIED
                                : Gtk::EventSequenceState::CLAIMED);
  });
  primary->signal_released().connect([this, gesture = primary.get()](int, double x, double y) {
    // A press that travelled as far as a drag starts is a drag, never a click: letting go
    // of a dragged row does not open its draft.
    int threshold = 8;
    if (auto settings = Gtk::Settings::get_default())
      threshold = settings->property_gtk_dnd_drag_threshold().get_value();
    if (std::hypot(x - pressedAt_.first, y - pressedAt_.second) >= threshold) return;
    page_.click(doc_.uid, gesture->get_current_event_state());
  });
  card_.add_controller(primary);
  // A drag from the card carries the draft, as a sidebar row's does. The drag shares the
  // card's presses, which the click above claims at once.
  auto drag = RowDrag::attach(card_, model_, [this]() -> std::optional<RowDragKind> {
    return page_.dragItem ? page_.dragItem(doc_.uid) : std::nullopt;
  });
  primary->group(drag);
  auto secondary = Gtk::GestureClick::create();
  secondary->set_button(GDK_BUTTON_SECONDARY);
  secondary->signal_pressed().connect(
      [this](int, double x, double y) { page_.menu(doc_.uid, card_, x, y); });
  card_.add_controller(secondary);

  auto motion = Gtk::EventControllerMotion::create();
  motion->signal_enter().connect([this](double, double) { page_.hover(doc_.uid, true); });
  motion->signal_leave().connect([this] { page_.hover(doc_.uid, false); });
  add_controller(motion);
}

void DraftsRow::shelve() {
  if (shelved_) return;
  shelved_ = std::make_unique<Shelved>();
  auto& s = *shelved_;
  // Before the pin and the more button: restore, delete, unarchive.
  iconButton(s.restore, "edit-undo-symbolic", t("library.action.restore"))
      .signal_clicked()
      .connect([this] { model_.library.restore(doc_.uid); });
  iconButton(s.remove, "user-trash-symbolic", t("library.action.delete_forever"))
      .signal_clicked()
      .connect([this] { page_.deleteForever(doc_.uid); });
  s.unarchive.set_label(t("library.action.unarchive"));
  s.unarchive.set_has_frame(false);
  s.unarchive.add_css_class("tvn-row-text-button");
  s.unarchive.signal_clicked().connect([this] { model_.library.setArchived(doc_.uid, false); });
  actions_.prepend(s.unarchive);
  actions_.prepend(s.remove);
  actions_.prepend(s.restore);
}

Gtk::Button& DraftsRow::iconButton(Gtk::Button& button, const char* icon, const std::string& label,
                                   std::function<std::string()> tipText) {
  button.set_icon_name(icon);
  button.set_has_frame(false);
  button.add_css_class("tvn-row-icon");
  if (tipText)
    tip(button, std::move(tipText));
  else
    tip(button, label);
  accessible::label(button, label);
  return button;
}

void DraftsRow::show(const DocRow& doc, const State& state) {
  // The page shows its rows again after each change anywhere in its list: a row whose draft
  // and state are the same has only its time to bring up to date.
  const bool same = said_ && doc == doc_ && state.chosen == shown_.chosen &&
                    state.hovered == shown_.hovered && state.anyChosen == shown_.anyChosen;
  shown_ = state;
  if (same) {
    showWhen(state.now);
    return;
  }
  doc_ = doc;
  const std::string title = doc.displayTitle(t("editor.new"));
  title_.set_text(title);
  // What is read of the row changes only with its draft: each change is a message to
  // assistive technologies, and a list fills its rows again by the screenful.
  if (!said_ || said_->title != title) accessible::label(card_, title);
  setClass(title_, "tvn-untitled", doc.title.empty());
  line_.set_text(DraftsList::excerptLine(doc));
  words_.set_text(t("library.words", {}, doc.words));
  showWhen(state.now);

  setClass(card_, "tvn-chosen", state.chosen);
  setClass(card_, "tvn-hovered", state.hovered && !state.chosen);
  setClass(pick_, "tvn-chosen", state.chosen);
  pick_.set_opacity(state.chosen || state.hovered || state.anyChosen ? 1 : 0);
  if (!said_ || said_->chosen != state.chosen) accessible::selected(card_, state.chosen);

  // The row's own actions: for a trashed or archived draft the whole column shows on hover;
  // otherwise a pinned draft's pin stays, and the rest shows on hover while nothing is
  // chosen.
  // Clicks are taken wherever they would be shown on hover: the pointer is over the row by
  // the time it presses, and the widget it presses on was picked when it arrived.
  const bool trashed = doc.deletedAt.has_value();
  const bool actions = state.hovered && !state.anyChosen;
  const bool takes = !state.anyChosen;
  if (trashed || doc.archived) shelve();
  if (shelved_) {
    shelved_->restore.set_visible(trashed);
    shelved_->remove.set_visible(trashed);
    shelved_->unarchive.set_visible(!trashed && doc.archived);
  }
  pin_.set_visible(!trashed && !doc.archived);
  more_.set_visible(!trashed && !doc.archived);
  if (trashed || doc.archived) {
    actions_.set_opacity(actions ? 1 : 0);
    actions_.set_can_target(takes);
  } else {
    actions_.set_opacity(1);
    actions_.set_can_target(true);
    pin_.set_opacity(doc.pinned || actions ? 1 : 0);
    pin_.set_can_target(doc.pinned || takes);
    more_.set_opacity(actions ? 1 : 0);
    more_.set_can_target(takes);
  }
  if (!said_ || said_->pinned != doc.pinned)
    accessible::label(pin_, t(doc.pinned ? "library.action.unpin" : "library.action.pin"));
  setClass(pin_, "tvn-pinned", doc.pinned);
  said_ = Said{title, state.chosen, doc.pinned};
}

void DraftsRow::showWhen(double now) {
  if (doc_.deletedAt) {
    const auto left = DraftsList::daysLeft(*doc_.deletedAt, now);
    when_.set_text(t("library.days_left", {}, left.days));
    setClass(when_, "tvn-danger", left.urgent);
  } else {
    when_.set_text(L10n::when(doc_.updatedAt, now));
    setClass(when_, "tvn-danger", false);
  }
}

}  // namespace tvn
