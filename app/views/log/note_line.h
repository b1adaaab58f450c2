// One note of the log as a row of three columns: the margin (time, marks and, at the start
// of a day, the date above them), the note's text paragraph by paragraph in the log's face
// with its #tags as links, the hint that leads to its thread, and the "…" button with the
// note's menu (also its context menu). The row is recycled by the list it stands in: `set`
// gives it a note and everything the page decides about it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include "log/log_page.h"
#include "views/log/hint_label.h"
#include "views/log/margin.h"
#include "views/log/note_text.h"

namespace tvn {

class AppModel;

// What the page decides about a row.
struct NoteLineArgs {
  NoteRow note;
  bool newDay = false;
  bool first = false;
  bool chosen = false;
  bool off = false;
  bool showDone = false;
  NotePick pick = NotePick::none;
  bool inMatter = false;
  bool operator==(const NoteLineArgs&) const = default;
};

// What the page does for a row; each gets the note's uid, `onTag` the tag and `onOpen` the
// thread key. Unset ones do nothing.
struct NoteLineHandlers {
  std::function<void(const std::string& tag)> onTag;
  std::function<void(const std::string& uid)> onChoose;
  std::function<void(const std::string& uid)> onAdd;
  std::function<void(const std::string& uid)> onPut;
  std::function<void(const std::string& key)> onOpen;
  std::function<void(const std::string& uid)> onPicked;
};

class NoteLine : public Gtk::Widget {
 public:
  NoteLine(AppModel& model, const NoteLineHandlers& handlers);
  ~NoteLine() override;

  // Shows a note; `matters` are the threads the hint and the menu look up.
  void set(const NoteLineArgs& args, const std::map<std::string, Matter>& matters);

  const NoteLineArgs& args() const { return args_; }
  // The menu's entries as translation keys, "" for a separator.
  const std::vector<std::string>& menuKeys() const { return menuKeys_; }
  // Runs a menu entry by its key, as choosing it does.
  void runMenu(const std::string& key);
  // The tag link of a URL as the text's link handler gets it: true when it was a tag.
  bool openLink(const std::string& uri);
  // A click on the row as pick mode's target, and Ctrl+click on the text.
  void pickClick();
  void controlClick();

  Margin& margin() { return margin_; }
  // The day heading, made when first needed: most rows have none.
  Gtk::Label& dayLabel();
  // The hint, made when first needed: most notes have none.
  Gtk::Button& hint();
  Gtk::Button& more() { return more_; }
  NoteText& block() { return text_; }
  // The paragraphs' texts.
  std::vector<std::string> paragraphs() const { return text_.paragraphs(); }
  bool hovering() const { return hovering_; }
  void setHovering(bool on);
  // The pointer moved to a point of this row: the link under it, if any, takes the hand.
  void pointAt(double x, double y);
  // The link under a point of this row, if any.
  std::optional<std::string> linkAt(double x, double y) const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                     int& minimumBaseline, int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  int topSpace() const;
  // The widths of the margin, content and trailing columns in a row `width` wide.
  struct Columns {
    int margin = 0;
    int content = 0;
    int trailing = 0;
  };
  Columns columnsAt(int width) const;
  // The height of the row's columns (the part between its spaces) at a width.
  int columnsHeight(int width) const;
  void fillText();
  void fillHint(const std::map<std::string, Matter>& matters);
  // Under `anchor`, or, without one, beside the note at the pointer's column `x`.
  void popMenu(Gtk::Widget* anchor, std::optional<double> x = std::nullopt);
  // Runs a handler on the next turn of the loop: what it changes may rebuild this row.
  void later(std::function<void()> work);

  AppModel& model_;
  NoteLineHandlers handlers_;
  NoteLineArgs args_;
  std::vector<std::string> menuKeys_;
  bool filled_ = false;
  // The face's line height, -1 until first needed; the spaces follow from it.
  int lineHeight_ = -1;
  guint contextSerial_ = 0;
  NoteSpacing spacing_;
  bool hovering_ = false;
  std::string hintKey_;

  // The row's parts, its own children side by side in the log's three columns (see
  // LogRow): the margin, the text with the hint under it, and the "…" button.
  Gtk::Label* day_ = nullptr;  // managed
  Margin margin_;
  NoteText text_;
  Gtk::Button* hint_ = nullptr;  // managed
  HintLabel* hintText_ = nullptr;
  Gtk::Button more_;
  std::optional<std::string> pressedLink_;
  bool overLink_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  sigc::connection fontsChanged_;
};

}  // namespace tvn
