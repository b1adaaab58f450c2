/*
 * Lays the launch picture over the editor pane and ties the window to the navigation state of the
 * model. The picture is worked out again whenever the stored snapshot or the editor-shown flag
 * changes, and once in the constructor for the values already there. The model learns of the
 * window when it is mapped, and the destructor takes that link back.
 */
#include "views/main_window.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/surface.h>
#include <gdkmm/texture.h>

#include "base/timing.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

MainWindow::MainWindow(AppModel& model) : model_(model), pointer_(*this, *this, model) {
  set_title(t("brand.name"));
  set_default_size(1180, 780);
  set_size_request(640, 420);
  editorPane_.set_hexpand(true);
  editorPane_.set_vexpand(true);
  overlay_.set_child(editorPane_);
  snapshot_.set_can_shrink(true);
  snapshot_.set_content_fit(Gtk::ContentFit::COVER);
  snapshot_.set_halign(Gtk::Align::FILL);
  snapshot_.set_valign(Gtk::Align::START);
  overlay_.add_overlay(snapshot_);
  set_child(overlay_);
  showLaunchSnapshot();
  model_.navigation.launchSnapshot.changed().connect([this] { showLaunchSnapshot(); });
  model_.navigation.editorShown.changed().connect([this] { showLaunchSnapshot(); });
  signal_map().connect([this] {
    Timing::mark("window.appear");
    model_.navigation.attach(*this);
  });
  property_fullscreened().signal_changed().connect([this] {
    if (!is_fullscreen()) leftFullScreen().emit();
  });
  // Connected ahead of the default handler, so listeners hear of the closing while the window
  // still exists; returning false lets the close go on.
  signal_close_request().connect(
      [this] {
        closing().emit();
        return false;
      },
      false);
}

// Clears the model's pointer only if it still names this window, so another window attached since
// then stays attached.
MainWindow::~MainWindow() {
  if (model_.navigation.window == this) model_.navigation.window = nullptr;
}

// Width of the monitor the window is on; before the window has a surface, or when no monitor is
// found, its own width stands in.
double MainWindow::screenWidth() const {
  auto self = const_cast<MainWindow*>(this);
  if (auto surface = self->get_surface()) {
    if (auto monitor = self->get_display()->get_monitor_at_surface(surface)) {
      Gdk::Rectangle frame;
      monitor->get_geometry(frame);
      return frame.get_width();
    }
  }
  return get_width();
}

void MainWindow::showLaunchSnapshot() {
  const auto& picture = model_.navigation.launchSnapshot();
  if (!picture || model_.navigation.editorShown()) {
    snapshot_.set_visible(false);
    // Hiding alone would keep the decoded picture in memory; the empty paintable lets it go.
    snapshot_.set_paintable({});
    return;
  }
  auto bytes = Glib::Bytes::create(picture->png.data(), picture->png.size());
  try {
    snapshot_.set_paintable(Gdk::Texture::create_from_bytes(bytes));
    snapshot_.set_size_request(-1, static_cast<int>(picture->height));
    snapshot_.set_visible(true);
  } catch (const Glib::Error&) {
    snapshot_.set_visible(false);  // an unreadable picture is simply not shown
  }
}

void MainWindow::focusEditorView() {
  // The pane holds the web view and nothing else able to take the keyboard.
  editorPane_.child_focus(Gtk::DirectionType::TAB_FORWARD);
}

}  // namespace tvn
