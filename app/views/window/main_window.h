// views/window: the window's frame (application, main window, title bar, detail column, menus).
//
// The main window: the title bar with the title item and the document toolbar, and the main
// view (sidebar, detail column, overlays). It tells the model about itself through
// WindowPort, attaching itself when it is shown, feeds its pointer events to the model
// through FocusPointer, hides its title bar in focus mode, dims it while the user types, and
// gives the keyboard back to the page when a menu or popover of the bar closes.
#pragma once

#include <functional>
#include <memory>

#include <giomm/menumodel.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/popover.h>

#include "model/window_port.h"
#include "views/window/focus_pointer.h"
#include "views/window/key_hold.h"
#include "views/window/main_view.h"
#include "views/window/web_view_host.h"
#include "views/window/window_toolbar.h"

namespace tvn {

class AppModel;

class MainWindow : public Gtk::ApplicationWindow, public WindowPort {
 public:
  MainWindow(AppModel& model, Glib::RefPtr<Gio::MenuModel> primaryMenu);
  ~MainWindow() override;

  // The container that shows the editor's web view.
  Gtk::Box& editorPane() { return view_.detail().editorPane().viewSlot(); }
  MainView& view() { return view_; }
  WindowToolbar& toolbar() { return toolbar_; }
  // The feedback sheet while it shows; null otherwise.
  Gtk::Window* feedbackSheet() {
    return feedback_ && feedback_->get_visible() ? feedback_.get() : nullptr;
  }

  // Keeps the window's size and maximised state in the settings, for the next launch; done
  // when the window closes, and by the application when it quits with the window shown.
  void saveFrame();

  // Runs once, when the main loop is idle after the window's first frame: the place for
  // what the window does not need to show.
  std::function<void()> afterFirstFrame;

  bool isVisible() const override { return get_visible(); }
  void present() override { Gtk::Window::present(); }
  bool isFullScreen() const override { return const_cast<MainWindow*>(this)->is_fullscreen(); }
  void setFullScreen(bool on) override { on ? fullscreen() : unfullscreen(); }
  double screenWidth() const override;
  void focusEditorView() override;
  // Puts the editor's web view into the editor pane, once it exists (it is made after the
  // window's first frame): it takes the keyboard if the pane had it, and the keys typed
  // into the pane before it existed.
  void showEditorView(Gtk::Widget& webView);
  // The keys typed into the editor pane so far while it has no web view.
  std::size_t heldKeys() const { return earlyKeys_.heldCount(); }

 private:
  static constexpr int kDefaultWidth = 1180;
  static constexpr int kDefaultHeight = 780;
  static constexpr int kMinWidth = 640;
  static constexpr int kMinHeight = 420;
  static constexpr int kMaxSide = 16384;  // a size no screen has: a damaged value
  static constexpr const char* kWidthKey = "window.width";
  static constexpr const char* kHeightKey = "window.height";
  static constexpr const char* kMaximizedKey = "window.maximized";

  void restoreFrame();
  void refreshTitle();
  void refreshToolbarShown();
  void refreshCovered();
  void keepKeyboardFor(Gtk::Popover& popover);
  void restoreKeyboard();
  void followFeedbackSheet();
  void noteFocus();
  void watchFirstFrame();
  void firstFrameDone();
  void stopWatchingFrames();

  AppModel& model_;
  WindowToolbar toolbar_;
  MainView view_;
  FocusPointer pointer_;
  // The last widget of the window's content that held the keyboard, held weakly.
  GWeakRef contentFocus_;
  std::vector<sigc::connection> connections_;
  // The feedback form's sheet: a modal window over this one while the model asks for it.
  std::unique_ptr<Gtk::Window> feedback_;
  std::unique_ptr<Gtk::Widget> feedbackForm_;
  // Watching for the first frame: the clock and its handler, until it has come.
  GdkFrameClock* frameClock_ = nullptr;
  gulong afterPaint_ = 0;
  bool firstFrameShown_ = false;
  // Keys typed into the editor pane before its web view was made.
  KeyHold earlyKeys_;
  std::unique_ptr<WebViewHost> editorView_;
};

}  // namespace tvn
