// The display options: four groups of compact controls that set the editor's display
// preferences directly (font, size, width, paragraphs; theme; typewriter, focus paragraph,
// authorship). Every change goes to the model at once, so the editor restyles while the
// popover is open; the controls follow changes made elsewhere. The table of choices is
// shared with the settings window's General pane.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>

#include "model/prefs.h"

namespace tvn {

class AppModel;

// One choice of a segmented control: the stored value and its label key.
struct DisplayChoice {
  const char* value;
  const char* label;
};

// One segmented control of the table: its group and row label keys, the field it sets, and
// its choices in order. A control without a row label stands alone in its group.
struct DisplayPicker {
  int group;             // 1 to 4
  const char* rowLabel;  // null: no row label
  std::string Prefs::*field;
  std::vector<DisplayChoice> choices;
};

// Changes one or more fields of the model's preferences; an equal result does nothing.
void editPrefs(AppModel& model, const std::function<void(Prefs&)>& edit);

// The segmented controls in display order, and the group title keys.
const std::vector<DisplayPicker>& displayPickers();
const char* displayGroupTitle(int group);

class DisplayOptions : public Gtk::Box {
 public:
  explicit DisplayOptions(AppModel& model);

  // The toggle of a stored value of a field, or null; for the tests.
  Gtk::ToggleButton* choice(std::string Prefs::*field, const std::string& value);
  Gtk::Switch& focusParagraph() { return focusParagraph_; }
  Gtk::Switch& showAuthorship() { return showAuthorship_; }

 private:
  struct Segment {
    std::string Prefs::*field;
    std::string value;
    Gtk::ToggleButton* button;
  };

  Gtk::Box& group(int number);
  Gtk::Widget& picker(const DisplayPicker& picker);
  void change(const std::function<void(Prefs&)>& edit);
  void follow();

  AppModel& model_;
  std::vector<Gtk::Box*> groups_;
  std::vector<Segment> segments_;
  Gtk::Switch focusParagraph_;
  Gtk::Switch showAuthorship_;
  bool following_ = false;  // set while the controls are brought in step with the model
};

}  // namespace tvn
