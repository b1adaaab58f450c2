// One draft of the drafts page's list: the choose circle in the margin, then the card with
// title and second line, word count, time (or days left in the trash) and the row's own
// actions. The list recycles rows: `show` fills one with a draft and the page's state.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gdkmm/enums.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "store/rows.h"
#include "views/sidebar/row_drag.h"

namespace tvn {

class AppModel;

class DraftsRow : public Gtk::Box {
 public:
  // What the page does for its rows.
  struct Page {
    std::function<void(const std::string& uid, Gdk::ModifierType held)> click;
    std::function<void(const std::string& uid, bool range)> choose;
    std::function<void(const std::string& uid, bool inside)> hover;
    // The draft's menu: at a point of `at`, or under it when the point is negative.
    std::function<void(const std::string& uid, Gtk::Widget& at, double x, double y)> menu;
    // Delete forever from the row: choose this draft alone and ask.
    std::function<void(const std::string& uid)> deleteForever;
    // What a drag from the row carries: the draft, and the chosen drafts with it.
    std::function<std::optional<RowDragKind>(const std::string& uid)> dragItem;
  };
  // How the page stands towards this row.
  struct State {
    bool chosen = false;
    bool hovered = false;
    bool anyChosen = false;
    double now = 0;  // seconds since 1970, for the trash's days left
  };

  DraftsRow(AppModel& model, const Page& page);

  void show(const DocRow& doc, const State& state);
  const std::string& uid() const { return doc_.uid; }

  // For the tests: the parts a user clicks and reads.
  Gtk::Button& pick() { return pick_; }
  Gtk::Box& card() { return card_; }
  Gtk::Label& title() { return title_; }
  Gtk::Label& line() { return line_; }
  Gtk::Label& time() { return when_; }
  Gtk::Button& pinButton() { return pin_; }

 private:
  // The buttons only a trashed or an archived draft shows, made when one first comes.
  struct Shelved {
    Gtk::Button restore;
    Gtk::Button remove;
    Gtk::Button unarchive;
  };
  void shelve();
  // The time column: when the draft was last changed, or its days left in the trash.
  void showWhen(double now);
  // A flat icon button with its label, and its tooltip's text when that is not the label.
  Gtk::Button& iconButton(Gtk::Button& button, const char* icon, const std::string& label,
                          std::function<std::string()> tipText = {});

  AppModel& model_;
  const Page& page_;
  DocRow doc_;
  Gtk::Box pickColumn_;
  Gtk::Button pick_;
  Gtk::Image check_;
  Gtk::Box card_{Gtk::Orientation::HORIZONTAL, 14};
  Gtk::Box text_{Gtk::Orientation::VERTICAL, 3};
  Gtk::Label title_;
  Gtk::Label line_;
  Gtk::Label words_;
  Gtk::Label when_;
  Gtk::Box actions_{Gtk::Orientation::HORIZONTAL, 2};
  std::unique_ptr<Shelved> shelved_;
  Gtk::Button pin_;
  Gtk::Button more_;
  std::pair<double, double> pressedAt_;
  // What assistive technologies were told last of the card and the pin.
  struct Said {
    std::string title;
    bool chosen = false;
    bool pinned = false;
  };
  std::optional<Said> said_;
  State shown_;
};

}  // namespace tvn
