#include "views/main_window.h"

#include "model/app_model.h"
#include "model/l10n.h"
#include "model/timing.h"

namespace tvn {

MainWindow::MainWindow(AppModel& model) : model_(model) {
  set_title(t("brand.name"));
  set_default_size(1180, 780);
  set_size_request(640, 420);
  editorPane_.set_hexpand(true);
  editorPane_.set_vexpand(true);
  overlay_.set_child(editorPane_);
  set_child(overlay_);
  model_.window = this;
  signal_map().connect([] { Timing::mark("window.appear"); });
}

MainWindow::~MainWindow() {
  if (model_.window == this) model_.window = nullptr;
}

}  // namespace tvn
