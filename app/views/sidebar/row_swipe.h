// The swipe actions of a draft row in the sidebar: a sideways swipe over the row slides its
// content and uncovers, at its leading edge, the pin (or unpin) button and, at its trailing
// edge, the archive and trash buttons. A swipe past half the row runs the first action of the
// edge it uncovers at once; a shorter one leaves the buttons shown, or springs back when it
// uncovered less than a button. None of the actions asks for confirmation.
//
// A row makes its swipe actions only when it is first swiped: the list keeps a few hundred
// rows and most are never swiped. The buttons are children of the row, placed by the row's
// layout in the part its content leaves uncovered, and shown only while uncovered, so that the
// keyboard reaches them only then.
#pragma once

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

namespace tvn {

class AppModel;

class RowSwipe {
 public:
  // Each button's width once the swipe has settled open, and the distance one click of a
  // wheel tilted sideways moves the content.
  static constexpr int kButtonWidth = 48;
  static constexpr int kWheelStep = 30;

  RowSwipe(Gtk::Box& row, AppModel& model);

  // The draft the row shows now; a row given another draft springs back at once.
  void setDraft(const std::string& uid, bool pinned);

  // How far the content stands to the right of its place, in pixels; to the left when negative.
  int shift() const { return shift_; }
  // The swipe moved the content a further distance, to the right when positive.
  void moveBy(double dx);
  // The swipe is over. Gives whether the buttons stay shown.
  bool release();
  // Springs back, hiding the buttons.
  void close();
  // The swipe is over and left the buttons shown.
  bool open() const { return held_; }
  // Whether the widget is one of the buttons or inside one.
  bool holds(const Gtk::Widget* widget) const;
  // The buttons uncovered now, those of the leading edge first, each edge's from its outer edge
  // inwards.
  std::vector<Gtk::Button*> shown() const;

  // Places the buttons in the part of the row left uncovered; the row's content box is `width`
  // by `height`, and the buttons reach out over its padding to the row's edges.
  void allocate(int width, int height);

 private:
  enum Action { pin, archive, trash, kActions };

  Gtk::Button& button(Action action, const char* style, const char* icon, const char* text);
  void run(Action action);
  // The actions on the row's left and right, from the outer edge inwards.
  std::vector<Action> side(bool left) const;
  // The width of the row from edge to edge.
  int fullWidth() const;
  void setShift(int shift);

  Gtk::Box& row_;
  AppModel& model_;
  std::string uid_;
  bool pinned_ = false;
  int shift_ = 0;
  bool held_ = false;
  double travel_ = 0;  // the distance swiped so far, before it is rounded to pixels
  Gtk::Button* buttons_[kActions] = {};
};

}  // namespace tvn
