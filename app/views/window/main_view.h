// The main window's content: the sidebar and the detail column side by side, and over them,
// from the bottom up, the command palette, the shortcut sheet and the notice. The palette and
// the sheet are there only while the model asks for them, and are made afresh each time.
#pragma once

#include <functional>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>

#include "views/window/detail_view.h"
#include "views/window/notice_banner.h"

namespace tvn {

class AppModel;
class SidebarView;

class MainView : public Gtk::Overlay {
 public:
  // The sidebar column's widths.
  static constexpr int kSidebarMin = 220;
  static constexpr int kSidebarIdeal = 276;
  static constexpr int kSidebarMax = 360;

  explicit MainView(AppModel& model);
  ~MainView() override;

  DetailView& detail() { return detail_; }
  Gtk::Box& sidebar() { return sidebar_; }
  SidebarView& sidebarView() { return *sidebarView_; }
  NoticeBanner& notice() { return notice_; }
  // The overlay layers shown now, for the tests; null while hidden.
  Gtk::Widget* palette() { return palette_.get(); }
  Gtk::Widget* shortcuts() { return shortcuts_.get(); }

  // What the palette and the shortcut sheet show; until they are set, the layers stay empty.
  static std::function<std::unique_ptr<Gtk::Widget>(AppModel&)>& paletteView();
  static std::function<std::unique_ptr<Gtk::Widget>(AppModel&)>& shortcutsView();
  // What the feedback sheet holds; made afresh each time the sheet shows.
  static std::function<std::unique_ptr<Gtk::Widget>(AppModel&)>& feedbackForm();

 private:
  void followSidebar();
  void followLayer(std::unique_ptr<Gtk::Widget>& layer, bool shown,
                   const std::function<std::unique_ptr<Gtk::Widget>(AppModel&)>& make);
  void placeLayers();

  AppModel& model_;
  Gtk::Paned split_{Gtk::Orientation::HORIZONTAL};
  Gtk::Box sidebar_{Gtk::Orientation::VERTICAL};
  std::unique_ptr<SidebarView> sidebarView_;
  DetailView detail_;
  std::unique_ptr<Gtk::Widget> palette_;
  std::unique_ptr<Gtk::Widget> shortcuts_;
  NoticeBanner notice_;
};

}  // namespace tvn
