// app/editor: everything that uses WebKit: the editor host and the sign-in window.
//
// The editor host: builds and owns the one long-lived web view that runs the editor page,
// boots the page with the model's state, serves it from the "tvn-app" scheme, carries page
// calls and the two message channels, keeps links out of the editor and brings the page
// back after its process ends. The model sees it only as an EditorPage, the views as an
// EditorView.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include "base/gobject_ptr.h"
#include "editor/api_proxy.h"
#include "editor/bundle_scheme_handler.h"
#include "editor/editor_web_view.h"
#include "model/boot_script.h"
#include "model/editor_page.h"
#include "views/window/web_engine.h"

namespace tvn {

class EditorHost final : public EditorView {
 public:
  struct Setup {
    BootInputs boot;         // the state the page boots with; its server is also the proxy's
    std::string editorRoot;  // the editor folder; empty for the resources' own
    std::string paper;       // colour under the page, as CSS text; empty for the default
    std::uint64_t proxyBodyLimit = APIProxy::kBodyLimit;  // the longest answer to the page
  };

  EditorHost(Setup setup, PageLinks links);
  ~EditorHost() override;
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  static std::string bootScript(const BootInputs& in) { return tvn::bootScript(in); }

  static constexpr const char* kStartAddress = "tvn-app://editor/index.html";

  // The web view, for the container that shows the editor (see WebViewHost).
  Gtk::Widget& widget() { return web_->widget(); }
  WebKitWebView* webView() const { return web_->view(); }
  std::size_t heldKeys() const { return web_->keys().heldCount(); }
  bool holdingKeys() const { return web_->keys().holding(); }

  // Evaluates one expression in the page with named arguments, each a plain identifier the
  // expression can use. Null, undefined and every failure yield nothing. The page's own
  // functions are called only through the EditorPage methods below.
  Task<std::optional<Json>> call(std::string expression, Json args);

  // EditorPage
  bool isReady() const override { return ready_; }
  Task<void> flush() override;
  Task<void> flushLog() override;
  Task<void> setAccount(bool on) override;
  Task<void> syncDocs(std::vector<std::string> uids) override;
  Task<std::optional<PageExport>> exportAs(std::string format) override;
  Task<void> load(Json record) override;
  Task<std::optional<Json>> place() override;
  Task<std::optional<PageDuplicate>> duplicate() override;
  Task<void> starter(Json definition) override;
  Task<std::optional<PageMarkdown>> markdownFor(Json record) override;
  Task<bool> tidy() override;
  void focus() override;
  void keepKeysForNext() override;
  void setPrefs(const Prefs& prefs) override;
  void setQuota(const Json& quota) override;
  void setFocus(bool on, double width) override;
  void pencil() override;
  void panel(PagePanel name) override;
  void tool(PageTool name) override;
  void format(BlockKind kind) override;
  void rename() override;
  void saveVersion() override;
  void releaseKeys() override;

  // EditorView
  Gtk::Widget* view() override { return &widget(); }
  void setPaper(const std::string& css) override;
  void snapshot(SnapshotDone done) override;
  void print(Gtk::Window* parent, const std::string& jobTitle) override;

  // The current state, asked for when the page's process has ended and the page boots
  // again. Unset, the page boots with the state it was built with, less the resume state.
  std::function<BootInputs()> bootState;

  // Opens an address outside the editor; the desktop's default handler unless replaced.
  std::function<void(const std::string& uri)> openOutside;

 private:
  static void onScheme(WebKitURISchemeRequest* request, gpointer data);
  static gboolean onPolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                               gpointer self);
  static void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void onTvnMessage(WebKitUserContentManager*, JSCValue* value, gpointer self);
  static gboolean onStoreMessage(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer self);

  // The world of our own script that counts the key presses the page has taken, and the
  // script: `__tvnKeysTaken(n)` resolves once n presses have reached the page. Every press
  // passed on reaches the page, so the wait is for presses still on their way; two seconds
  // in which none came end it all the same (the count then takes n), in case one was lost
  // on the way, as when the page's process ends.
  static constexpr const char* kKeyWorld = "tvn-keys";
  static constexpr const char* kKeyCountScript = R"js((() => {
  let taken = 0;
  let waiting = [];
  const wake = () => {
    const due = waiting.filter((w) => taken >= w.n);
    waiting = waiting.filter((w) => taken < w.n);
    for (const w of due) w.done();
  };
  let last = 0;
  addEventListener('keydown', () => { taken += 1; last = performance.now(); wake(); }, true);
  window.__tvnKeysTaken = (n) => new Promise((resolve) => {
    if (taken >= n) return resolve(true);
    const entry = { n, done: () => resolve(true) };
    const since = performance.now();
    const check = () => {
      if (!waiting.includes(entry)) return;
      const quiet = performance.now() - Math.max(last, since);
      if (quiet < 2000) return setTimeout(check, 2000 - quiet);
      taken = Math.max(taken, n);
      wake();
    };
    waiting.push(entry);
    setTimeout(check, 2000);
  });
})();)js";

  Task<std::optional<Json>> callIn(const char* world, std::string expression, Json args);
  void installBootScript(const BootInputs& in);
  bool fromOurPage() const;
  void handleMessage(const Json& body);
  Json answerStore(const Json& body);
  Task<void> replayAfterFocus();
  void fire(std::string expression, Json args);

  PageLinks links_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool ready_ = false;
  // Switches of draft and flushes waiting their turn behind the presses typed before them:
  // what to call, the number of the last press held before it, and the caller to resume
  // once the page has answered.
  struct Turn {
    enum Kind { load, flush } kind;
    Json args;
    std::size_t heldBefore = 0;
    std::function<void(bool)> done;
  };
  std::deque<Turn> turns_;
  // The presses held from this number on wait for the next load (keepKeysForNext).
  std::optional<std::size_t> keptForNext_;
  bool switching_ = false;
  std::uint64_t keyBase_ = 0;  // presses passed on before the page's document began
  bool pageLoading() const;
  Task<void> inTurn(Turn::Kind kind, Json args);
  Task<void> takeTurns();
  BootInputs built_;  // what the page first booted with
  APIProxy proxy_;
  BundleSchemeHandler files_;
  struct SchemeSlot {
    BundleSchemeHandler* handler;  // none once the host is gone
  };
  SchemeSlot* slot_;  // owned by the web context, which may outlive the host
  WebKitWebContext* context_;
  WebKitNetworkSession* session_;
  WebKitUserContentManager* content_;
  std::unique_ptr<EditorWebView> web_;
};

}  // namespace tvn
