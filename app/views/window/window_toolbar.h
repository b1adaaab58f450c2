// The main window's title bar: the title item in the middle (the page's or the draft's title
// and status line; on a draft a click pops the title menu), and at the end the document
// toolbar (the pencil, the display options, focus mode and the more menu, on a draft only)
// and the primary menu with every command of the menu bar. Every item is an anchor for its
// menu and for the typing fade. The bar has no background of its own: the paper shows
// through it.
#pragma once

#include <string>

#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include "views/shared/pencil_mark.h"
#include "views/shared/width_cap.h"

namespace tvn {

class AppModel;
class DisplayOptions;

// The title and status line of the detail column for the route, as the title item shows
// them (both empty on pages that draw their own heading), and the window's title.
struct DetailTitles {
  std::string title;     // the item's first line
  std::string subtitle;  // the item's second line; none when empty
  std::string window;    // the window's own title
};
DetailTitles detailTitles(AppModel& model);

class WindowToolbar : public Gtk::HeaderBar {
 public:
  WindowToolbar(AppModel& model, Glib::RefPtr<Gio::MenuModel> primaryMenu);
  ~WindowToolbar() override;

  // Opens or closes the display options popover.
  void showDisplayOptions(bool shown);
  void popPrimaryMenu();

  // For the window's tests.
  Gtk::Button& titleButton() { return titleButton_; }
  const Gtk::Label& titleLabel() const { return title_; }
  const Gtk::Label& subtitleLabel() const { return subtitle_; }
  Gtk::Button& pencilButton() { return pencil_; }
  Gtk::MenuButton& displayButton() { return display_; }
  Gtk::Button& focusButton() { return focus_; }
  Gtk::Button& moreButton() { return more_; }
  Gtk::MenuButton& primaryButton() { return primary_; }
  DisplayOptions* displayOptions() { return options_; }

  // Called with every popover of the bar when it opens, so the window can give the keyboard
  // back to where it was when the popover closes.
  std::function<void(Gtk::Popover&)> onPopover;

 private:
  void refreshTitle();
  void refreshDocItems();
  void refreshPencil();
  void popTitleMenu();

  AppModel& model_;
  Gtk::Button titleButton_;
  Gtk::Box titleBox_{Gtk::Orientation::VERTICAL, 0};
  WidthCap titleCap_{titleBox_, 380};
  Gtk::Box titleRow_{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Label title_;
  Gtk::Image chevron_;
  Gtk::Label subtitle_;

  Gtk::Button pencil_;
  Gtk::Box pencilRow_{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Label pencilName_;
  PencilMark pencilMark_;
  Gtk::Box group_{Gtk::Orientation::HORIZONTAL, 2};
  Gtk::MenuButton display_;
  Gtk::Image displayIcon_;
  Gtk::Popover displayPopover_;
  DisplayOptions* options_ = nullptr;  // made when the popover first opens
  Gtk::Button focus_;
  Gtk::Image focusIcon_;
  Gtk::Button more_;
  Gtk::Image moreIcon_;
  Gtk::MenuButton primary_;
  Glib::RefPtr<Gio::MenuModel> primaryMenu_;  // the popover is made when it first opens
};

}  // namespace tvn
