// views/palette: the command palette.
//
// The command palette: a search field over one keyboard-driven list of the drafts found and
// the commands whose titles match, laid over the whole main window on a faint backdrop.
// What it lists and runs comes from the model (model/palette.h); the view keeps only the
// query and the selected position. Return runs the selected row, the arrows move the
// selection, Escape and a click on the backdrop close it; the model's flag says whether it
// shows, and each opening makes a new view.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/singleselection.h>

#include "model/fresh_answers.h"
#include "model/palette.h"

namespace tvn {

class AppModel;

class PaletteView : public Gtk::Overlay {
 public:
  explicit PaletteView(AppModel& model);

  // One row of the list: a heading, a found draft or a command.
  struct Row {
    enum class Kind { heading, hit, command };
    Kind kind = Kind::heading;
    std::size_t position = 0;  // place in the combined list of hits and commands
    std::string text;          // a heading's text
    SearchHit hit;
    PaletteCommand command;
  };

  // For the tests: the field, the rows shown, the selected position, the empty text.
  Gtk::SearchEntry& field() { return field_; }
  const std::vector<Row>& rows() const { return rows_; }
  std::size_t index() const { return index_; }
  Gtk::Label& emptyLabel() { return empty_; }
  Gtk::Widget& backdrop() { return backdrop_; }
  Gtk::ListView& list() { return list_; }

  // The trimmed query whose drafts the list shows (empty for the newest drafts), and whether
  // the field's text is still being searched.
  const std::string& hitsQuery() const { return hitsQuery_; }
  bool searching() const { return answers_.waiting(); }

  // Runs the row at a position of the combined list for the field's text, once the current
  // event is handled and the text's drafts are found.
  void run(std::size_t position);
  // Closes the palette, once the current event is handled.
  void close();

 private:
  class Item;

  // Finds the drafts for the field's text: the newest at once for no query, else off the
  // main loop, the list keeping the last drafts found until then.
  void search();
  void refill();
  // Runs the row at a position of the list as shown.
  void runShown(std::size_t position);
  void select(std::size_t position);
  std::size_t count() const;

  AppModel& model_;
  Gtk::Box backdrop_;
  Gtk::Box panel_{Gtk::Orientation::VERTICAL};
  Gtk::SearchEntry field_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListView list_;
  Gtk::Label empty_;
  Glib::RefPtr<Gio::ListStore<Glib::Object>> store_;
  Glib::RefPtr<Gtk::SingleSelection> selection_;
  std::vector<Row> rows_;
  std::vector<SearchHit> hits_;
  std::string hitsQuery_;
  // The position Return ran while the text's drafts were still being found.
  std::optional<std::size_t> runWhenFound_;
  FreshAnswers<std::string, std::vector<SearchHit>> answers_;
  std::size_t index_ = 0;
  bool selecting_ = false;  // the view itself moves the list's selection
};

}  // namespace tvn
