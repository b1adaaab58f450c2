// The web engine module's entry: what the application reaches of WebKit, all through here.

#include "editor/engine_entry.h"

#include "editor/editor_host.h"
#include "editor/sign_in_window.h"

namespace tvn {
namespace {

class WebKitEngine final : public WebEngine {
 public:
  std::unique_ptr<EditorView> makeEditor(EditorSetup setup, PageLinks links) override {
    auto host = std::make_unique<EditorHost>(
        EditorHost::Setup{std::move(setup.boot), {}, setup.paper}, std::move(links));
    host->bootState = std::move(setup.bootState);
    return host;
  }

  Task<std::optional<std::string>> signIn(Gtk::Window* parent, std::string address) override {
    return SignInWindow::run(parent, std::move(address));
  }
};

}  // namespace
}  // namespace tvn

extern "C" __attribute__((visibility("default"))) tvn::WebEngine* tvn_web_engine() {
  static tvn::WebKitEngine engine;
  return &engine;
}
