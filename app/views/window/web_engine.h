// The web engine, as the rest of the application sees it. The editor's web view and the
// sign-in window are the only users of WebKit, and they live in a module of their own that
// is loaded once the main window has drawn its first frame: WebKit's libraries take longer
// to load and set up than the whole window takes to draw, so the window does not wait for
// them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "base/task.h"
#include "model/boot_script.h"
#include "model/editor_page.h"

namespace tvn {

// The editor page in its web view.
class EditorView : public EditorPage {
 public:
  using SnapshotDone =
      std::function<void(std::optional<std::string> png, double width, double height)>;

  // The web view, for the container that shows the editor; none while there is none yet.
  virtual Gtk::Widget* view() = 0;
  // The colour under the page, as CSS text.
  virtual void setPaper(const std::string& css) = 0;
  // A PNG picture of the page and its size in logical pixels; nothing when there is none.
  virtual void snapshot(SnapshotDone done) = 0;
  // Shows the print dialog for the page over `parent`.
  virtual void print(Gtk::Window* parent, const std::string& jobTitle) = 0;
};

class WebEngine {
 public:
  struct EditorSetup {
    BootInputs boot;    // the state the page boots with
    std::string paper;  // the colour under the page, as CSS text
    // The state to boot with again after the page's process ended.
    std::function<BootInputs()> bootState;
  };

  virtual ~WebEngine() = default;

  // Makes the editor's web view and starts loading its page.
  virtual std::unique_ptr<EditorView> makeEditor(EditorSetup setup, PageLinks links) = 0;
  // Shows the service's sign-in page over `parent` (none: on its own) and resolves with the
  // callback address; throws WebAuthError when the user closes the window first.
  virtual Task<std::optional<std::string>> signIn(Gtk::Window* parent, std::string address) = 0;

  // The engine, its module loaded on first use from beside the program; null (and said in
  // the log) when the module cannot be loaded. Main thread only.
  static WebEngine* shared();
  // For a program that links the engine rather than loading it (a developer's tool): the
  // engine `shared` gives from then on.
  static void use(WebEngine* engine);
  // Starts loading, on a thread of its own, the one library of the engine's that is slow to
  // load and runs no code as it loads, so that the main thread finds it loaded later. Call
  // it first thing in main(), before any other thread exists.
  static void preload();
};

// The module's one entry point, a C function of this name and type.
using WebEngineEntry = WebEngine* (*)();
inline constexpr const char* kWebEngineEntry = "tvn_web_engine";

}  // namespace tvn
