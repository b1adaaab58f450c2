#include "gui_support.h"

#include <glibmm/main.h>

#include <variant>

namespace tvn::test {

bool runUntil(const std::function<bool()>& done, int milliseconds) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < deadline) {
    if (!context->iteration(false)) g_usleep(1000);
  }
  return done();
}

std::string fixtureRoot() {
  return std::string(TVN_SOURCE_DIR) + "/tests/gui/fixtures/editor";
}

EditorHost::Setup fixtureSetup() {
  EditorHost::Setup setup;
  setup.editorRoot = fixtureRoot();
  setup.boot.first = {{"uid", "abcdefghijkm"}, {"title", "First"}};
  setup.boot.server = "http://127.0.0.1:9";
  return setup;
}

ShownEditor::ShownEditor(EditorHost::Setup setup) {
  PageLinks links{
      [this](const PageMessage& message) {
        messages.push_back(message);
        if (std::holds_alternative<msg::Ready>(message)) ++readies;
      },
      [this](const StoreRequest& request) -> std::optional<Json> {
        return onStore ? onStore(request) : std::nullopt;
      },
      [this]() -> std::optional<std::string> { return token ? token() : std::nullopt; },
  };
  host = std::make_unique<EditorHost>(std::move(setup), std::move(links));
  holder = std::make_unique<WebViewHost>(host->widget());
  window.set_default_size(800, 600);
  window.set_child(*holder);
  window.present();
}

ShownEditor::~ShownEditor() {
  window.unset_child();
  holder.reset();
  host.reset();
  window.hide();
}

bool ShownEditor::waitReady(int count) {
  return runUntil([&] { return readies >= count; });
}

std::optional<Json> ShownEditor::eval(const std::string& expression, Json args) {
  return wait(host->call(expression, std::move(args)));
}

std::optional<Json> pageDisplay(EditorHost& host) {
  return wait(
      host.call("[document.documentElement.dataset.size, document.documentElement.dataset.width, "
                "document.documentElement.classList.contains('focus-paragraph')]",
                Json::object()));
}

}  // namespace tvn::test
