// The account footer at the sidebar's foot: a line while drafts wait to be synced, then the
// account row (who is signed in and on which plan, or that nobody is), which opens the
// account menu. It follows the model live and keeps no state of its own.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

namespace tvn {

class AppModel;

class AccountFooter : public Gtk::Box {
 public:
  explicit AccountFooter(AppModel& model);
  ~AccountFooter() override;

  // What shows now, for the tests.
  Gtk::Box& pendingLine() { return pending_; }
  const Gtk::Label& pendingLabel() const { return pendingText_; }
  Gtk::Button& row() { return row_; }
  const Gtk::Label& initial() const { return initial_; }
  const Gtk::Image& nobody() const { return nobody_; }
  const Gtk::Label& nameLabel() const { return name_; }
  const Gtk::Label& trailingLabel() const { return trailing_; }

 private:
  void follow();

  AppModel& model_;
  Gtk::Box pending_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Label pendingText_;
  Gtk::Button row_;
  Gtk::Box iconBox_;
  Gtk::Label initial_;
  Gtk::Image nobody_;
  Gtk::Label name_;
  Gtk::Label trailing_;
  std::vector<sigc::connection> watching_;
};

}  // namespace tvn
