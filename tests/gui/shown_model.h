// A model as the application makes it whose editor is the real host with the stand-in page,
// for the window tests and the bridge benchmark; and that model with the page's web view
// the whole of a plain window. Header-only, so a benchmark can use it without the tests'
// library.
#pragma once

#include <memory>
#include <utility>

#include <gtkmm/window.h>

#include "editor/editor_host.h"
#include "model/app_model.h"
#include "views/window/web_view_host.h"

namespace tvn::test {

// The model, with `host` pointed at its editor when it makes one (the caller keeps `host`
// alive as long as the model).
inline std::unique_ptr<AppModel> modelWithEditorHost(EditorHost*& host) {
  ModelServices services;
  services.makeEditor = [&host](const BootInputs& boot, auto current, PageLinks links) {
    auto made = std::make_unique<EditorHost>(EditorHost::Setup{boot, {}, {}}, std::move(links));
    made->bootState = std::move(current);
    host = made.get();
    return made;
  };
  return std::make_unique<AppModel>(std::move(services));
}

// The model with its page in a plain window of this size, presented at once.
struct ShownModel {
  explicit ShownModel(int width = 800, int height = 600) : model(modelWithEditorHost(host)) {
    holder = std::make_unique<WebViewHost>(host->widget());
    window.set_default_size(width, height);
    window.set_child(*holder);
    window.present();
  }
  ~ShownModel() {
    window.unset_child();
    holder.reset();
    model.reset();
    window.hide();
  }
  ShownModel(const ShownModel&) = delete;
  ShownModel& operator=(const ShownModel&) = delete;

  EditorHost* host = nullptr;
  std::unique_ptr<AppModel> model;
  Gtk::Window window;
  std::unique_ptr<WebViewHost> holder;
};

}  // namespace tvn::test
