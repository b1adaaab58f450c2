/*
 * Builds the display controls from one table and ties them to the model's preferences in both
 * directions. A click goes through change and editPrefs, which assigns an edited copy of the
 * preferences to the model. The preferences' change signal runs follow, which sets every control
 * from the stored values. While follow runs, following_ turns change into a no-op, so bringing a
 * control in step does not write back to the model.
 */
#include "views/window/display_options.h"

#include <functional>

#include <gtkmm/label.h>

#include "model/app_model.h"
#include "model/l10n.h"
#include "views/shared/accessible.h"

namespace tvn {

// Group numbers start at 1 and rise without gaps, because group() adds at most one group per call.
// The value strings are what the preferences store, and follow compares them exactly.
const std::vector<DisplayPicker>& displayPickers() {
  static const std::vector<DisplayPicker> pickers = {
      {1,
       "editor.display.font",
       &Prefs::font,
       {{"serif", "editor.display.serif"},
        {"sans", "editor.display.sans"},
        {"mono", "editor.display.mono"}}},
      {1,
       "editor.display.size",
       &Prefs::size,
       {{"s", "editor.display.size_s"},
        {"m", "editor.display.size_m"},
        {"l", "editor.display.size_l"}}},
      {2,
       "editor.display.width",
       &Prefs::width,
       {{"s", "editor.display.narrow"},
        {"m", "editor.display.medium"},
        {"l", "editor.display.wide"}}},
      {2,
       "editor.display.paragraphs",
       &Prefs::para,
       {{"space", "editor.display.para_space"}, {"indent", "editor.display.para_indent"}}},
      {3,
       nullptr,
       &Prefs::theme,
       {{"white", "app.theme.white"},
        {"warm", "app.theme.warm"},
        {"ink", "app.theme.ink"},
        {"system", "app.theme.system"}}},
      {4,
       "editor.display.typewriter",
       &Prefs::typewriterMode,
       {{"off", "editor.display.typewriter_off"},
        {"focus", "editor.display.typewriter_focus"},
        {"always", "editor.display.typewriter_always"}}},
  };
  return pickers;
}

// The number must be from 1 to 4, since it is used as an index without a check: 1 gives the text
// group's key and 4 the writing group's.
const char* displayGroupTitle(int group) {
  static const char* titles[] = {"editor.display.group_text", "editor.display.group_layout",
                                 "editor.display.group_look", "editor.display.group_writing"};
  return titles[group - 1];
}

DisplayOptions::DisplayOptions(AppModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 14), model_(model) {
  add_css_class("tvn-display-options");
  for (const auto& each : displayPickers()) group(each.group).append(picker(each));
  auto toggleRow = [this](Gtk::Switch& control, const char* key, bool Prefs::*field) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* label = Gtk::make_managed<Gtk::Label>(t(key));
    label->set_hexpand(true);
    label->set_halign(Gtk::Align::START);
    // One line wherever the popover has room; it wraps only in a language whose words
    // would not fit. (Left to itself, GTK asks a wrapping label for the width of its
    // widest word.)
    label->set_wrap(true);
    label->set_natural_wrap_mode(Gtk::NaturalWrapMode::NONE);
    label->set_xalign(0);
    control.set_valign(Gtk::Align::CENTER);
    accessible::label(control, t(key));
    // This handler outlives the toggleRow call, so it copies the field pointer and refers only to
    // the switch, which is a member.
    control.property_active().signal_changed().connect([this, &control, field] {
      bool on = control.get_active();
      change([field, on](Prefs& prefs) { prefs.*field = on; });
    });
    row->append(*label);
    row->append(control);
    group(4).append(*row);
  };
  toggleRow(focusParagraph_, "editor.display.focus_paragraph", &Prefs::focusParagraph);
  toggleRow(showAuthorship_, "editor.display.show_ai", &Prefs::showAuthorship);
  // The handlers are already connected here, so it is following_ that keeps these first values
  // from being written back as edits.
  follow();
  model_.preferences.prefs.changed().connect(sigc::mem_fun(*this, &DisplayOptions::follow));
}

Gtk::Box& DisplayOptions::group(int number) {
  // Groups are made in order, the first time each is asked for.
  if (int(groups_.size()) >= number) return *groups_[number - 1];
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 7);
  auto* title = Gtk::make_managed<Gtk::Label>(t(displayGroupTitle(number)));
  title->set_halign(Gtk::Align::START);
  title->add_css_class("tvn-group-title");
  box->append(*title);
  append(*box);
  groups_.push_back(box);
  return *box;
}

Gtk::Widget& DisplayOptions::picker(const DisplayPicker& picker) {
  auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
  segments->add_css_class("linked");
  Gtk::ToggleButton* first = nullptr;
  for (const auto& choice : picker.choices) {
    auto* button = Gtk::make_managed<Gtk::ToggleButton>(t(choice.label));
    // Joining the first button's group makes the segments exclusive: turning one on turns the
    // others off.
    if (first)
      button->set_group(*first);
    else
      first = button;
    std::string value = choice.value;
    auto field = picker.field;
    button->signal_toggled().connect([this, button, field, value] {
      // Going from "s" to "m" toggles two buttons, one off and one on. Only the one coming on
      // writes its value.
      if (!button->get_active()) return;
      change([field, value](Prefs& prefs) { prefs.*field = value; });
    });
    segments->append(*button);
    segments_.push_back({picker.field, choice.value, button});
  }
  if (!picker.rowLabel) {
    // The theme stands alone and takes the group's whole width.
    segments->set_homogeneous(true);
    return *segments;
  }
  segments->set_halign(Gtk::Align::END);
  accessible::label(*segments, t(picker.rowLabel));
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  auto* label = Gtk::make_managed<Gtk::Label>(t(picker.rowLabel));
  label->add_css_class("tvn-secondary");
  label->set_halign(Gtk::Align::START);
  label->set_hexpand(true);
  label->set_margin_end(8);
  row->append(*label);
  row->append(*segments);
  return *row;
}

// Both field and value are needed to find a segment, as "s", "m" and "l" each occur under size and
// under width.
Gtk::ToggleButton* DisplayOptions::choice(std::string Prefs::*field, const std::string& value) {
  for (auto& segment : segments_)
    if (segment.field == field && segment.value == value) return segment.button;
  return nullptr;
}

void editPrefs(AppModel& model, const std::function<void(Prefs&)>& edit) {
  // The edit works on a copy, so several changed fields reach the model as one assignment.
  Prefs prefs = model.preferences.prefs();
  edit(prefs);
  model.preferences.prefs = prefs;  // an equal value does nothing further
}

void DisplayOptions::change(const std::function<void(Prefs&)>& edit) {
  if (!following_) editPrefs(model_, edit);
}

void DisplayOptions::follow() {
  following_ = true;
  const Prefs& prefs = model_.preferences.prefs();
  for (auto& segment : segments_) {
    // A stored value outside the choices leaves every segment of its control off.
    bool on = prefs.*segment.field == segment.value;
    // Turning the match on also switches off the group's previous segment.
    if (on) segment.button->set_active(true);
  }
  // This second pass matters when a stored value matches no segment: nothing was turned on in that
  // group, so the earlier segment would otherwise stay lit.
  for (auto& segment : segments_)
    if (prefs.*segment.field != segment.value && segment.button->get_active())
      segment.button->set_active(false);
  focusParagraph_.set_active(prefs.focusParagraph);
  showAuthorship_.set_active(prefs.showAuthorship);
  following_ = false;
}

}  // namespace tvn
