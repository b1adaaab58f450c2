/*
 * Extends a GTK text view into the plain note input with tag completion. An edit goes from the
 * buffer to changed(), which restyles the text, tells the listeners and then works out the offers
 * from the text before the caret. Keys are seen before the text view gets them, so an open list
 * can take the arrows, Return, Tab and Escape. A non-empty offered_ is what marks the list as
 * open: the key, caret and completion code branch on it. The completing_ and composing_ flags hold
 * offers back while code or an input method is changing the text.
 */
#include "views/log/note_field.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/snapshot.h>

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include "log/tag_completion.h"
#include "views/log/log_fonts.h"
#include "views/shared/pencil_mark.h"
#include "views/shared/tokens.h"
#include "views/shared/accessible.h"

namespace tvn {
namespace {

constexpr int kLineSpacing = 8;

std::string fieldCss() {
  const bool dark = darkAppearance();
  return "textview.tvn-note-field, textview.tvn-note-field text { background: transparent; "
         "color: " +
         Tok::ink.in(dark).css() + "; caret-color: " + Tok::ink.in(dark).css() + "; }";
}

}  // namespace

NoteField::NoteField() {
  add_css_class("tvn-note-field");
  auto css = Gtk::CssProvider::create();
  css->load_from_data(fieldCss());
  get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  // Tab moves the focus instead of typing a tab, except while offers are open, when onKey takes it
  // first.
  set_accepts_tab(false);
  set_left_margin(0);
  set_right_margin(0);
  set_top_margin(0);
  set_bottom_margin(0);
  set_pixels_inside_wrap(kLineSpacing);
  set_input_hints(Gtk::InputHints::NO_EMOJI);  // plain text: no rich insertions
  set_hexpand(true);

  get_buffer()->signal_changed().connect([this] { changed(); });
  get_buffer()->signal_mark_set().connect(
      [this](const Gtk::TextBuffer::iterator&, const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark) {
        // The caret can move without a text change, so an open list is refreshed here. A closed
        // one stays closed: walking the caret into an old tag does not open it.
        if (mark == get_buffer()->get_insert() && !offered_.empty() && !completing_) offerTags();
      });
  // Text being composed is not in the buffer yet, so this flag is the only sign of it. While it is
  // set, no tags are offered and Escape is left to the input method.
  g_signal_connect(gobj(), "preedit-changed",
                   G_CALLBACK(+[](GtkTextView*, const char* preedit, gpointer self) {
                     static_cast<NoteField*>(self)->composing_ = preedit && *preedit;
                   }),
                   this);

  auto keys = Gtk::EventControllerKey::create();
  // In the capture phase the handler runs before the text view's own key handling; otherwise
  // Return would break the line before it could accept an offer.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return onKey(keyval, state); }, false);
  add_controller(keys);

  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect([this] {
    if (onFocusChange) onFocusChange(true);
  });
  focus->signal_leave().connect([this] {
    hideOffers();
    if (onFocusChange) onFocusChange(false);
  });
  add_controller(focus);

  signal_map().connect([this] {
    if (!focusWhenShown_) return;
    // Cleared at once, so only the first showing takes the focus and a later one does not steal
    // it.
    focusWhenShown_ = false;
    // On the next turn, once the window has finished showing the field.
    // Tracked: a field replaced before the loop comes round takes nothing.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
          grab_focus();
          get_buffer()->place_cursor(get_buffer()->end());
        },
        *this));
  });

  popover_.set_parent(*this);
  // No autohide and no focus: the keyboard stays with the text while the list is open. The list is
  // therefore closed by code, also when the field loses the focus.
  popover_.set_autohide(false);
  popover_.set_has_arrow(false);
  popover_.set_position(Gtk::PositionType::BOTTOM);
  popover_.set_can_focus(false);
  popover_.add_css_class("tvn-tag-offers");
  list_.set_selection_mode(Gtk::SelectionMode::SINGLE);
  list_.set_can_focus(false);
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    const auto at = static_cast<size_t>(row->get_index());
    if (at < offered_.size()) complete(offered_[at]);
  });
  popover_.set_child(list_);

  fontsChanged_ = LogFonts::shared().changed().connect([this] { applyFonts(); });
  applyFonts();
}

NoteField::~NoteField() {
  // The handler holds a bare this, and the shared fonts can outlive the field.
  fontsChanged_.disconnect();
  // A popover attached with set_parent belongs to no container, so it has to be detached before
  // its parent goes.
  popover_.unparent();
}

std::string NoteField::text() const {
  return get_buffer()->get_text(true).raw();
}

void NoteField::setText(const std::string& text) {
  if (text == this->text()) return;
  get_buffer()->set_text(text);
}

void NoteField::setPlaceholder(const std::string& placeholder) {
  if (placeholder == placeholder_) return;
  placeholder_ = placeholder;
  accessible::label(*this, placeholder);
  if (get_buffer()->size() == 0) queue_draw();
}

// Returns true when the key is used up. Offers come first, so Escape closes an open list before a
// second press reaches onEscape. Keys with Ctrl skip that part, which lets Ctrl+Return save even
// while a list is open.
bool NoteField::onKey(guint keyval, Gdk::ModifierType state) {
  const bool control = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  const bool enter = keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter;
  if (!offered_.empty() && !control) {
    switch (keyval) {
      case GDK_KEY_Down:
        moveChoice(1);
        return true;
      case GDK_KEY_Up:
        moveChoice(-1);
        return true;
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_Tab: {
        auto* row = list_.get_selected_row();
        complete(offered_[row ? static_cast<size_t>(row->get_index()) : 0]);
        return true;
      }
      case GDK_KEY_Escape:
        hideOffers();
        return true;
      default:
        break;
    }
  }
  if (control && enter) {
    hideOffers();
    if (onSave) onSave();
    return true;
  }
  if (control && (keyval == GDK_KEY_d || keyval == GDK_KEY_D) && onToggleDecision) {
    onToggleDecision();
    return true;
  }
  if (keyval == GDK_KEY_Escape && !composing_ && onEscape) {
    onEscape();
    return true;
  }
  return false;
}

void NoteField::changed() {
  applyFonts();
  textChanged_.emit();
  queue_resize();
  offerTags();
}

void NoteField::applyFonts() {
  auto buffer = get_buffer();
  // This runs on every edit, so the costly font notice below is sent only when use() really
  // swapped the font map.
  const auto before = get_font_map();
  LogFonts::shared().use(*this);
  // A text view lays its text out in contexts of its own, made when it was: they take the log's
  // fonts only when told that the fonts changed. Without it, the text typed into a field made
  // before the faces arrived is set in the desktop's face, the placeholder in the log's.
  if (get_font_map() != before) {
    auto* widget = GTK_WIDGET(gobj());
    if (auto* type = GTK_WIDGET_GET_CLASS(widget); type->system_setting_changed)
      type->system_setting_changed(widget, GTK_SYSTEM_SETTING_FONT_CONFIG);
  }
  LogFonts::shared().style(buffer);
  // The line spacing between paragraphs matches the one inside wrapped lines.
  auto table = buffer->get_tag_table();
  // A tag table holds one tag per name, so the tag is made on the first call and looked up
  // afterwards.
  auto spacing = table->lookup("tvn-log-spacing");
  if (!spacing) {
    spacing = Gtk::TextBuffer::Tag::create("tvn-log-spacing");
    spacing->property_pixels_above_lines() = kLineSpacing;
    table->add(spacing);
  }
  // Taken off everywhere first, since an edit may have made a spaced line the first one. With
  // three lines, the tag then covers the second and third, and no gap appears above the first.
  buffer->remove_tag(spacing, buffer->begin(), buffer->end());
  if (buffer->get_line_count() > 1)
    buffer->apply_tag(spacing, buffer->get_iter_at_line(1), buffer->end());
  queue_draw();
}

std::string NoteField::beforeCaret() {
  auto buffer = get_buffer();
  return buffer->get_text(buffer->begin(), buffer->get_iter_at_mark(buffer->get_insert()), true)
      .raw();
}

// Typing "#w" opens the list, as one character follows the sign. Pasting "#work" into a field with
// no open list does not, as four do.
void NoteField::offerTags() {
  if (completing_ || composing_ || labels_.empty()) return hideOffers();
  const auto typed = TagCompletion::typed(beforeCaret());
  if (!typed) return hideOffers();
  // The list opens by itself on the first character after the "#"; once open it follows
  // the typing.
  if (offered_.empty() && g_utf8_strlen(typed->c_str(), -1) != 1) return;
  showOffers(TagCompletion::offers(labels_, *typed));
}

void NoteField::showOffers(std::vector<std::string> labels) {
  if (labels.empty()) return hideOffers();
  // The rows are rebuilt only for a different set of labels, so a choice made with the arrows
  // survives a mere caret move.
  if (labels != offered_) {
    offered_ = std::move(labels);
    while (auto* row = list_.get_row_at_index(0)) list_.remove(*row);
    for (const auto& label : offered_) {
      auto* item = Gtk::make_managed<Gtk::Label>("#" + label);
      item->set_xalign(0);
      list_.append(*item);
    }
    list_.select_row(*list_.get_row_at_index(0));
  }
  Gdk::Rectangle caret;
  get_iter_location(get_buffer()->get_iter_at_mark(get_buffer()->get_insert()), caret);
  int x = 0, y = 0;
  // The caret's place is given in buffer coordinates; the popover needs it in the widget's, which
  // differ once the text is scrolled.
  buffer_to_window_coords(Gtk::TextWindowType::WIDGET, caret.get_x(), caret.get_y(), x, y);
  popover_.set_pointing_to(Gdk::Rectangle(x, y, 1, caret.get_height()));
  popover_.popup();
}

void NoteField::hideOffers() {
  if (offered_.empty()) return;
  offered_.clear();
  popover_.popdown();
}

void NoteField::moveChoice(int by) {
  auto* row = list_.get_selected_row();
  const int count = static_cast<int>(offered_.size());
  // Adding count keeps the sum from going negative. With three offers, Up from 0 gives (0 - 1 + 3)
  // % 3 = 2, and Down from 2 gives 0. Must not be called with no offers, as count would be zero.
  const int at = ((row ? row->get_index() : 0) + by + count) % count;
  list_.select_row(*list_.get_row_at_index(at));
}

void NoteField::complete(const std::string& label) {
  const auto typed = TagCompletion::typed(beforeCaret());
  hideOffers();
  if (!typed) return;
  auto buffer = get_buffer();
  // The erase and the insert each report a change; the flag keeps those from opening the list
  // again halfway.
  completing_ = true;
  auto end = buffer->get_iter_at_mark(buffer->get_insert());
  auto start = end;
  // Counted in characters, as the iterator steps by them: "ü" is two bytes but one step. The "#"
  // is not part of the count and stays.
  start.backward_chars(static_cast<int>(g_utf8_strlen(typed->c_str(), -1)));
  // An edit invalidates iterators, so the insert uses the one erase returns.
  end = buffer->erase(start, end);
  buffer->insert(end, label);
  completing_ = false;
}

void NoteField::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  Gtk::TextView::snapshot_vfunc(snapshot);
  if (placeholder_.empty() || get_buffer()->size() != 0) return;
  auto layout = create_pango_layout(placeholder_);
  const auto face = LogFonts::shared().face();
  layout->set_font_description(face);
  const Rgba ink3 = Tok::ink3.in(darkAppearance());
  const GdkRGBA colour{static_cast<float>(ink3.red), static_cast<float>(ink3.green),
                       static_cast<float>(ink3.blue), static_cast<float>(ink3.alpha)};
  // Drawn at the widget's origin, which is where typed text starts because all margins are zero.
  gtk_snapshot_append_layout(snapshot->gobj(), layout->gobj(), &colour);
}

void NoteField::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::TextView::size_allocate_vfunc(width, height, baseline);
  // GTK expects a widget with its own popover to present it on each allocation, so that it follows
  // the field.
  popover_.present();
}

}  // namespace tvn
