// The page of one thread: a header with the way back to the log and the number of notes,
// the thread's notes from the oldest to the newest as note rows, and a composer kept at the
// bottom whose notes join the thread. The page opens scrolled to its end. Escape (handled
// by the log page), Ctrl+[ and the back button leave it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include "log/notes_log.h"
#include "views/log/log_column.h"
#include "views/log/log_row.h"
#include "views/log/margin.h"
#include "views/log/note_field.h"
#include "views/log/send_button.h"

namespace tvn {

class AppModel;
class NoteLine;

class MatterView : public Gtk::Box {
 public:
  MatterView(AppModel& model, Matter matter, std::function<void()> onBack);
  ~MatterView() override;

  // The thread again, after the notes changed.
  void setMatter(Matter matter);
  const Matter& matter() const { return matter_; }
  void back();
  void save();
  // Shows the time now in the composer's margin.
  void tick();

  Gtk::Button& backButton() { return back_; }
  Gtk::Label& countLabel() { return count_; }
  NoteField& field() { return field_; }
  Margin& composerMargin() { return composerMargin_; }
  bool sendShown() const { return send_.get_visible(); }
  bool decision() const { return decision_; }
  std::vector<NoteLine*> lines();
  Gtk::ScrolledWindow& scroller() { return scroller_; }

 private:
  void fill();
  void updateComposer();

  AppModel& model_;
  Matter matter_;
  std::function<void()> onBack_;
  bool decision_ = false;
  bool stickToEnd_ = true;

  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::Orientation::VERTICAL};
  LogColumn columnCap_{column_};
  LogRow headerRow_;
  Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button back_;
  Gtk::Label count_;
  Gtk::Box notes_{Gtk::Orientation::VERTICAL};
  std::vector<std::unique_ptr<NoteLine>> lines_;
  LogRow composerRow_;
  LogColumn composerCap_{composerRow_};
  Margin composerMargin_;
  NoteField field_;
  SendButton send_;
  sigc::connection clock_;
  sigc::connection fontsChanged_;
};

}  // namespace tvn
