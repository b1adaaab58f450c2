// The sidebar on the real model in a window, for its GUI tests: a folder "x" named "Work"
// with draft "c" in it, and drafts "a" and "b" in the recent group. Beside the sidebar lies
// a plain area, the desk, that stands for a place outside the sidebar to drop on.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../model/library_fixture.h"
#include "model/l10n.h"
#include "views/sidebar/side_row_view.h"
#include "views/sidebar/sidebar_view.h"

namespace tvn::test {

class SidebarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    lib_.folder('x', "Work", 1);
    lib_.add('a', 100);
    lib_.add('b', 200);
    lib_.add('c', 300);
    lib_.settle();
    lib_.model->library.moveToFolder(testing::uid('c'), testing::uid('x'), true);
    show();
  }
  void TearDown() override {
    window_.reset();
    L10n::reset();
  }

  void show() {
    window_ = std::make_unique<Gtk::Window>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    view_ = Gtk::make_managed<SidebarView>(*lib_.model);
    view_->set_size_request(280, -1);
    desk_ = Gtk::make_managed<Gtk::Label>("desk");
    desk_->set_size_request(200, -1);
    box->append(*view_);
    box->append(*desk_);
    window_->set_child(*box);
    window_->set_default_size(480, 600);
    window_->present();
    ASSERT_TRUE(runUntil([&] { return window_->get_mapped(); }));
  }

  // The position of the row with the id, after the pending rebuild.
  std::optional<guint> position(const std::string& id) {
    view_->rebuildNow();
    const auto& rows = view_->rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == id) return static_cast<guint>(i);
    return std::nullopt;
  }

  // Chooses a row as a click or Return on it does, through the list's own action.
  void choose(const std::string& id) {
    auto at = position(id);
    ASSERT_TRUE(at) << id;
    gtk_widget_activate_action(GTK_WIDGET(view_->list().gobj()), "list.activate-item", "u", *at);
    view_->rebuildNow();
  }

  std::string selected() {
    view_->rebuildNow();
    std::string out;
    for (const auto& r : view_->rows())
      if (r.selected) out += (out.empty() ? "" : " ") + r.id;
    return out;
  }

  // The row view on screen bound to the row with the id.
  SideRowView* shown(const std::string& id) {
    SideRowView* found = nullptr;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
      if (auto* row = dynamic_cast<SideRowView*>(&w); row && row->row().id == id) found = row;
      for (auto* child = w.get_first_child(); child; child = child->get_next_sibling())
        walk(*child);
    };
    walk(view_->list());
    return found;
  }

  // Waits for the window's next frame: rows a rebuild moved stand in their new places then.
  void nextFrame() {
    auto clock = window_->get_frame_clock();
    if (!clock) return;
    bool painted = false;
    const gulong id = g_signal_connect_swapped(
        clock->gobj(), "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    window_->queue_draw();
    runUntil([&] { return painted; });
    g_signal_handler_disconnect(clock->gobj(), id);
  }

  // Waits until the row is on screen, laid out where it stands now, and gives it.
  SideRowView* waitShown(const std::string& id) {
    position(id);
    nextFrame();
    SideRowView* row = nullptr;
    runUntil([&] {
      row = shown(id);
      return row && row->get_mapped() && row->get_height() > 0;
    });
    return row;
  }

  // Starts renaming the folder and waits until its row's field has the focus, with every
  // idle of the start run; gives the row.
  SideRowView* startRenaming(const std::string& folderUid) {
    const std::string id = "folder:" + folderUid;
    lib_.model->library.renamingFolder = folderUid;
    SideRowView* row = nullptr;
    const bool focused = runUntil([&] {
      position(id);
      row = shown(id);
      return row && row->fieldFocused();
    });
    EXPECT_TRUE(focused) << "the field takes the focus";
    if (!focused) return nullptr;
    settleLowIdles();
    return shown(id);
  }

  // Runs the main loop until everything queued so far at low priority has run.
  static void settleLowIdles() {
    bool ran = false;
    Glib::signal_idle().connect_once([&] { ran = true; }, Glib::PRIORITY_LOW + 10);
    runUntil([&] { return ran; });
  }

  testing::Library lib_;
  std::unique_ptr<Gtk::Window> window_;
  SidebarView* view_ = nullptr;
  Gtk::Label* desk_ = nullptr;
};

// The same, driven by the real pointer through the X server's test extension, with where the
// window last saw it and whether a button went down.
class SidebarPointerFixture : public SidebarFixture {
 protected:
  void SetUp() override {
    SidebarFixture::SetUp();
    if (HasFatalFailure()) return;
    auto seen = Gtk::EventControllerLegacy::create();
    seen->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    seen->signal_event().connect(
        [this](const Glib::RefPtr<const Gdk::Event>& event) {
          const auto type = event->get_event_type();
          if (type == Gdk::Event::Type::MOTION_NOTIFY || type == Gdk::Event::Type::BUTTON_PRESS) {
            double x = 0, y = 0;
            if (event->get_position(x, y)) pointer_ = {x, y};
          }
          if (type == Gdk::Event::Type::BUTTON_PRESS) down_ = true;
          return false;
        },
        false);
    window_->add_controller(seen);
    ASSERT_TRUE(keyboard_.usable());
    ASSERT_TRUE(keyboard_.focus(*window_));
  }

  // The point of a widget in the window's coordinates.
  std::pair<double, double> inWindow(Gtk::Widget& widget, double fx, double fy) {
    double x = 0, y = 0;
    widget.translate_coordinates(*window_, widget.get_width() * fx, widget.get_height() * fy, x, y);
    return {x, y};
  }

  // Moves the real pointer and waits until the window has seen it there.
  ::testing::AssertionResult pointTo(Gtk::Widget& widget, double fx, double fy) {
    const auto [x, y] = inWindow(widget, fx, fy);
    keyboard_.moveTo(widget, fx, fy);
    if (runUntil([&] {
          return pointer_ && std::abs(pointer_->first - x) < 2 &&
                 std::abs(pointer_->second - y) < 2;
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pointer never reached " << x << "," << y;
  }

  FakeKeyboard keyboard_;
  std::optional<std::pair<double, double>> pointer_;
  bool down_ = false;
};

}  // namespace tvn::test
