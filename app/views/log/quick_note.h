// Quick Note: a small floating panel near the top of the screen with the note field, shown
// from anywhere by the global hot key Ctrl+Alt+N (on X11) or by `tavrin --quick-note`.
// Ctrl+Return adds the note to the log and hides the panel. The panel is kept above other
// windows and on every workspace, hides when it loses the keyboard, and never brings the
// main window forward. Every showing starts with an empty field.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gdkmm/rectangle.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <gtkmm/windowhandle.h>

#include "views/log/note_field.h"

namespace tvn {

class AppModel;

// The panel's contents for one showing: the time and the decision mark in the margin, the
// note field and the keys under it.
class QuickNotePanel : public Gtk::Window {
 public:
  static constexpr int kWidth = 580;
  static constexpr int kHeight = 150;

  explicit QuickNotePanel(AppModel& model);

  // Empties the field, clears the decision mark and shows the time now.
  void reset();
  NoteField& field() { return field_; }
  bool decision() const { return decision_; }
  // The hint under the field (or why the note was not saved).
  std::string hint() const { return hint_.get_text().raw(); }
  std::function<void()> onDone;

 private:
  void save();
  void toggleDecision();
  void keepAboveEverywhere();

  AppModel& model_;
  bool decision_ = false;
  bool wasActive_ = false;
  Gtk::WindowHandle handle_;
  Gtk::Box card_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box margin_{Gtk::Orientation::HORIZONTAL};
  Gtk::Label time_;
  Gtk::Label decisionMark_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL};
  NoteField field_;
  Gtk::Label hint_;
};

class QuickNote {
 public:
  static QuickNote& shared();

  // The model notes go to; `adopt` takes the panel once it is made (the application keeps
  // its windows). Called once at start.
  void attach(AppModel& model, std::function<void(Gtk::Window&)> adopt);
  // Grabs the hot key; its presses toggle the panel. A second call does nothing.
  void registerHotKey();
  // Shows a fresh panel in its place, with the keyboard.
  void show();
  void hide();
  void toggle();
  // The panel, once shown for the first time.
  QuickNotePanel* panel() { return panel_.get(); }

  // The panel's top-left corner on a work area (top-left origin): centred, its top edge
  // 22 % of the area's height below the area's top.
  static std::pair<int, int> origin(const Gdk::Rectangle& workArea);
  // Which of the monitors (their areas, in the screen's coordinates) holds the point; the
  // first when none does.
  static size_t monitorAt(const std::vector<Gdk::Rectangle>& monitors, int x, int y);

 private:
  AppModel* model_ = nullptr;
  std::function<void(Gtk::Window&)> adopt_;
  std::unique_ptr<QuickNotePanel> panel_;
};

}  // namespace tvn
