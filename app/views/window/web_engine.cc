#include "views/window/web_engine.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "base/app_info.h"
#include "base/diag.h"
#include "base/timing.h"

namespace tvn {
namespace {

// Unset until the first use, which loads the module unless a linked engine was given.
std::optional<WebEngine*> engine;

// The address sanitizer's runtime must see every allocation, and a library bound among its
// own first would call the C library's allocator past it, so a sanitized build binds as
// usual.
#ifdef TVN_SANITIZE
constexpr int kOwnSymbolsFirst = 0;
#else
constexpr int kOwnSymbolsFirst = RTLD_DEEPBIND;
#endif

// The module lies beside the program.
WebEngine* load() {
  const auto program = AppInfo::programFile();
  if (program.empty()) {
    diag("web engine: cannot find the program's folder");
    return nullptr;
  }
  const auto path = program.parent_path() / "tavrin-web.so";
  // Never closed: WebKit cannot be unloaded once it has run. Every symbol is bound now, so a
  // missing one fails here rather than in the middle of a call. The module's libraries look
  // for symbols among themselves first: most of what WebKit's libraries bind is their own,
  // and the program's scope holds some ninety libraries to search before them.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kOwnSymbolsFirst);
  if (!module) {
    const char* why = dlerror();
    diag("web engine: " + std::string(why ? why : path.string()));
    return nullptr;
  }
  void* entry = dlsym(module, kWebEngineEntry);
  if (!entry) {
    diag("web engine: " + path.string() + " has no entry point");
    return nullptr;
  }
  Timing::mark("web.loaded");
  return reinterpret_cast<WebEngineEntry>(entry)();
}

}  // namespace

WebEngine* WebEngine::shared() {
  if (!engine) engine = load();
  return *engine;
}

void WebEngine::use(WebEngine* linked) {
  engine = linked;
}

void WebEngine::preload() {
#ifdef TVN_ENGINE_PRELOAD
  // A speech voice WebKit links binds some 30,000 of its own symbols as it is loaded. Bound
  // among its own libraries first, that takes a few tens of milliseconds, which the thread
  // spends while the main thread starts GTK. Its libraries run no code of their own as they
  // load, so the loader's lock is all the two threads share; should the load fail, the
  // module's own load meets the same failure and says so.
  std::thread([] {
    dlopen(TVN_ENGINE_PRELOAD, RTLD_NOW | RTLD_LOCAL | kOwnSymbolsFirst);
  }).detach();
#endif
}

}  // namespace tvn
