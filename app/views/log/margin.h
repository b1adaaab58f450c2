// The left column of a note or of a composer: the done label, the decision (or reversed)
// label and the time of day, on one line, never wrapped. The day heading is the note row's,
// which places it above this line.
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace tvn {

class Margin : public Gtk::Box {
 public:
  Margin();

  void set(const std::string& time, bool decision, bool reversed, bool done);
  // What the margin shows, the labels and the time joined by spaces (tests).
  std::string shown() const;
  Gtk::Label& timeLabel() { return time_; }

 private:
  // The done and decision labels are made when first shown (managed children, before the
  // time): most notes have neither.
  Gtk::Label& made(Gtk::Label*& label, Gtk::Label* after);

  Gtk::Label* done_ = nullptr;
  Gtk::Label* decision_ = nullptr;
  Gtk::Label time_;
};

}  // namespace tvn
