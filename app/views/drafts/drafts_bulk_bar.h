// The bar that floats over the bottom of the drafts page while drafts are chosen: how many
// are chosen, the actions of the current filter on the chosen drafts of the list, the
// folder menu, and a button that ends the choice. The page rebuilds it when either changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include "model/drafts_list.h"

namespace tvn {

class AppModel;

class DraftsBulkBar : public Gtk::Box {
 public:
  struct Page {
    // The chosen drafts of the list as they stand now, in list order.
    std::function<DraftsList::Refs()> chosenRows;
    // Empties the choice and the range anchor.
    std::function<void()> cancel;
    // Asks before deleting the chosen drafts of the list forever.
    std::function<void()> confirmDelete;
  };

  DraftsBulkBar(AppModel& model, Page page);

  // Shows the count and the buttons of the filter for the chosen drafts.
  void update();

  // For the tests: the button of an action (null when the bar does not offer it now).
  Gtk::Widget* button(DraftsList::BulkAction action);
  Gtk::Label& count() { return count_; }

 private:
  void run(DraftsList::BulkAction action);
  Gtk::Widget& make(DraftsList::BulkAction action);
  // The folder menu for the chosen drafts as they stand now.
  Glib::RefPtr<Gio::Menu> folderMenu();

  AppModel& model_;
  Page page_;
  Gtk::Label count_;
  Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 2};
  std::vector<std::pair<DraftsList::BulkAction, Gtk::Widget*>> shown_;
  Gtk::Button cancel_;
};

}  // namespace tvn
