#include "editor/editor_host.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include <giomm/appinfo.h>
#include <glibmm/error.h>

#include "base/diag.h"
#include "base/gobject_ptr.h"
#include "base/timing.h"
#include "editor/editor_snapshot.h"
#include "editor/navigation_policy.h"
#include "editor/print_job.h"
#include "editor/scheme_reply.h"
#include "model/page_wire.h"
#include "model/prefs.h"

namespace tvn {
namespace {

struct CallOutcome {
  std::optional<std::string> json;  // the value as JSON text; nothing for undefined
  std::optional<std::string> error;
};

using CallDone = std::function<void(CallOutcome)>;

void callDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CallDone> done(static_cast<CallDone*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  CallOutcome outcome;
  if (!value) {
    outcome.error = error ? error->message : "no result";
    g_clear_error(&error);
  } else {
    if (char* text = jsc_value_to_json(value, 0)) {
      outcome.json = text;
      g_free(text);
    }
    g_object_unref(value);
  }
  (*done)(std::move(outcome));
}

// Named arguments become parameters of the page function, so their names must be plain
// JavaScript identifiers.
bool isIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_' && c != '$') return false;
  }
  return true;
}

std::optional<Json> parsedJson(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  if (!text) return std::nullopt;
  Json parsed = Json::parse(text, nullptr, false);
  g_free(text);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// UTF-8 throughout, NUL characters allowed, as a JSON text of it would parse.
bool wellFormed(std::string_view text) {
  for (;;) {
    const auto nul = text.find('\0');
    const auto piece = text.substr(0, nul);
    if (!g_utf8_validate_len(piece.data(), static_cast<gssize>(piece.size()), nullptr))
      return false;
    if (nul == std::string_view::npos) return true;
    text.remove_prefix(nul + 1);
  }
}

// A number as a JSON text of it parses: whole numbers written out in digits are integers.
Json number(double n) {
  if (!std::isfinite(n)) return nullptr;
  if (n == std::trunc(n) && std::fabs(n) < 1e21) {
    if (n >= 0 && n < 18446744073709551616.0) return static_cast<std::uint64_t>(n);
    if (n < 0 && n >= -9223372036854775808.0) return static_cast<std::int64_t>(n);
  }
  return n;
}

bool hasJsonForm(JSCValue* value) {
  return !jsc_value_is_undefined(value) && !jsc_value_is_function(value);
}

// The UTF-16 code units of a UTF-8 text: a JavaScript string's length.
std::size_t codeUnits(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;
  }
  return n;
}

constexpr int kDeepest = 100;

// A value of the page read straight from the engine, as JSON.stringify and a parse of its text
// would give it, but without writing and reading the text: a long draft's save carries
// megabytes of it. Values that write themselves (toJSON, as dates do) are written and parsed.
std::optional<Json> readValue(JSCValue* value, JSCValue* measure, int depth) {
  if (depth > kDeepest) return std::nullopt;  // as deep as only a cycle goes
  if (jsc_value_is_null(value)) return Json(nullptr);
  if (jsc_value_is_boolean(value)) return Json(jsc_value_to_boolean(value) != FALSE);
  if (jsc_value_is_number(value)) return number(jsc_value_to_double(value));
  if (jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data ? data : "", data ? size : 0);
    g_bytes_unref(bytes);
    // Half a surrogate pair ends the engine's UTF-8 early; JSON cannot carry it either.
    GObjectPtr<JSCValue> units(jsc_value_function_call(measure, JSC_TYPE_VALUE, value, G_TYPE_NONE));
    if (!units || jsc_value_to_double(units.get()) != static_cast<double>(codeUnits(text)) ||
        !wellFormed(text))
      return std::nullopt;
    return Json(std::move(text));
  }
  if (!jsc_value_is_object(value)) return std::nullopt;
  GObjectPtr<JSCValue> writer(jsc_value_object_get_property(value, "toJSON"));
  if (writer && jsc_value_is_function(writer.get())) return parsedJson(value);
  if (jsc_value_is_array(value)) {
    GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
    const double n = length ? jsc_value_to_double(length.get()) : 0;
    Json list = Json::array();
    for (guint i = 0; i < n; ++i) {
      GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(value, i));
      if (!item || !hasJsonForm(item.get())) {
        list.push_back(nullptr);
        continue;
      }
      auto read = readValue(item.get(), measure, depth + 1);
      if (!read) return std::nullopt;
      list.push_back(std::move(*read));
    }
    return list;
  }
  Json object = Json::object();
  gchar** names = jsc_value_object_enumerate_properties(value);
  for (gchar** name = names; name && *name; ++name) {
    GObjectPtr<JSCValue> item(jsc_value_object_get_property(value, *name));
    if (!item || !hasJsonForm(item.get())) continue;
    auto read = readValue(item.get(), measure, depth + 1);
    if (!read) {
      g_strfreev(names);
      return std::nullopt;
    }
    object[*name] = std::move(*read);
  }
  g_strfreev(names);
  return object;
}

std::optional<Json> toJson(JSCValue* value) {
  GObjectPtr<JSCValue> length(
      jsc_context_evaluate(jsc_value_get_context(value), "(s) => s.length", -1));
  if (!length || !jsc_value_is_function(length.get())) return std::nullopt;
  return readValue(value, length.get(), 0);
}

// The page's functions build their arguments outside any coroutine and await the call
// here, reading its answer into the contract's value.
template <typename Reply, typename Read>
Task<Reply> answered(Task<std::optional<Json>> pending, Read read) {
  auto value = co_await pending;
  co_return read(value);
}

Task<void> discard(Task<std::optional<Json>> pending) {
  co_await pending;
}

// The page's panel, tool and format functions take their word in the expression itself.
std::string quoted(std::string_view word) {
  std::string out;
  out.reserve(word.size() + 2);
  out += '\'';
  out += word;
  out += '\'';
  return out;
}

void openWithDesktop(const std::string& uri) {
  try {
    Gio::AppInfo::launch_default_for_uri(uri);
  } catch (const Glib::Error& e) {
    diag("could not open " + uri + ": " + e.what());
  }
}

}  // namespace

EditorHost::EditorHost(Setup setup, PageLinks links)
    : links_(std::move(links)),
      built_(setup.boot),
      proxy_(setup.boot.server, setup.proxyBodyLimit),
      files_(setup.editorRoot.empty() ? BundleSchemeHandler::defaultRoot() : setup.editorRoot,
             proxy_),
      slot_(new SchemeSlot{&files_}),
      context_(webkit_web_context_new()),
      session_(webkit_network_session_new_ephemeral()),
      content_(webkit_user_content_manager_new()) {
  openOutside = openWithDesktop;
  proxy_.token = [this]() -> std::optional<std::string> {
    return links_.token ? links_.token() : std::nullopt;
  };

  // One page that is never navigated away from, its files served by the program: no
  // back-forward page cache and the smallest resource caches in its processes.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(
      context_, "tvn-app", &EditorHost::onScheme, slot_,
      [](gpointer slot) { delete static_cast<SchemeSlot*>(slot); });
  // A secure origin, so the page has the same web platform as on an https site.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context_), "tvn-app");

  g_signal_connect(content_, "script-message-received::tvn", G_CALLBACK(&EditorHost::onTvnMessage),
                   this);
  g_signal_connect(content_, "script-message-with-reply-received::store",
                   G_CALLBACK(&EditorHost::onStoreMessage), this);
  webkit_user_content_manager_register_script_message_handler(content_, "tvn", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "store",
                                                                         nullptr);
  installBootScript(setup.boot);

  web_ = std::make_unique<EditorWebView>(context_, session_, content_);
  auto* view = web_->view();
  g_signal_connect(view, "decide-policy", G_CALLBACK(&EditorHost::onPolicy), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(&EditorHost::onLoadFailed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&EditorHost::onTerminated), this);
  if (!setup.paper.empty()) setPaper(setup.paper);
  // A script round trip: its answer comes back after everything sent to the page's process
  // before it, so the proxy knows that process has taken in the answer so far.
  // Weakly: answers in flight may outlive the view.
  std::shared_ptr<GWeakRef> weak(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(weak.get(), view);
  proxy_.pace = [weak](std::function<void()> resume) {
    GObjectPtr<WebKitWebView> shown(static_cast<WebKitWebView*>(g_weak_ref_get(weak.get())));
    if (!shown) return resume();
    webkit_web_view_evaluate_javascript(
        shown.get(), "0", -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value) g_object_unref(value);
          (*then)();
        },
        new std::function<void()>(std::move(resume)));
  };
  webkit_web_view_load_uri(view, kStartAddress);
}

EditorHost::~EditorHost() {
  alive_.reset();
  slot_->handler = nullptr;
  g_signal_handlers_disconnect_by_data(web_->view(), this);
  g_signal_handlers_disconnect_by_data(content_, this);
  webkit_user_content_manager_unregister_script_message_handler(content_, "tvn", nullptr);
  webkit_user_content_manager_unregister_script_message_handler(content_, "store", nullptr);
  web_.reset();
  g_object_unref(content_);
  g_object_unref(session_);
  g_object_unref(context_);
}

void EditorHost::installBootScript(const BootInputs& in) {
  // Only the main frame of our own pages ever sees the boot object.
  static const char* const ours[] = {"tvn-app://*/*", nullptr};
  webkit_user_content_manager_remove_all_scripts(content_);
  WebKitUserScript* script =
      webkit_user_script_new(bootScript(in).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ours, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
  // The key count lives in a world of its own, out of the page's reach and in no way
  // part of it.
  script = webkit_user_script_new_for_world(kKeyCountScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                            kKeyWorld, ours, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
}

bool EditorHost::fromOurPage() const {
  const char* uri = webkit_web_view_get_uri(web_->view());
  return uri && g_str_has_prefix(uri, "tvn-app:");
}

// ---- The scheme, navigation and the page's process ----

void EditorHost::onScheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* slot = static_cast<SchemeSlot*>(data);
  if (!slot->handler) return replyNotFound(request);
  slot->handler->start(request);
}

gboolean EditorHost::onPolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's own answer
  auto* host = static_cast<EditorHost*>(self);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  auto* request = webkit_navigation_action_get_request(action);
  std::string uri =
      request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
  switch (navigationVerdict(uri, webkit_navigation_action_is_user_gesture(action))) {
    case NavigationVerdict::allow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::openOutside:
      webkit_policy_decision_ignore(decision);
      if (host->openOutside) host->openOutside(uri);
      break;
    case NavigationVerdict::cancel:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

gboolean EditorHost::onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError* error,
                                  gpointer) {
  std::string what = error ? error->message : "";
  diag((event == WEBKIT_LOAD_STARTED ? "page failed to load: " : "page failed: ") + what);
  return TRUE;  // no error page in the editor
}

void EditorHost::onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                              gpointer self) {
  auto* host = static_cast<EditorHost*>(self);
  host->ready_ = false;
  host->web_->keys().hold();  // presses held before the end stay held
  // Boot from what is true now; the resume state was for the first launch only.
  auto in = host->bootState ? host->bootState() : host->built_;
  in.place.reset();
  host->installBootScript(in);
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && g_str_has_prefix(uri, "tvn-app:")) {
    webkit_web_view_reload(view);
  } else {
    webkit_web_view_load_uri(view, kStartAddress);
  }
}

// ---- The two channels ----

void EditorHost::onTvnMessage(WebKitUserContentManager*, JSCValue* value, gpointer self) {
  auto* host = static_cast<EditorHost*>(self);
  if (!host->fromOurPage()) return;
  auto body = toJson(value);
  if (body && body->is_object()) host->handleMessage(*body);
}

void EditorHost::handleMessage(const Json& body) {
  auto message = wire::message(body);
  if (!message) return;
  if (auto* line = std::get_if<msg::Log>(&*message)) return diag("page: " + line->message);
  if (std::holds_alternative<msg::Ready>(*message)) {
    ready_ = true;
    // The page counts the presses it takes from the start of its document; those passed
    // on before are not its own.
    keyBase_ = web_->passedKeys();
  }
  if (links_.onMessage) links_.onMessage(*message);
}

gboolean EditorHost::onStoreMessage(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self) {
  auto* host = static_cast<EditorHost*>(self);
  Json answer = nullptr;
  if (host->fromOurPage()) {
    if (auto body = toJson(value); body && body->is_object()) answer = host->answerStore(*body);
  }
  // The page's request always resolves, with null when there is nothing to say.
  std::string text;
  try {
    text = answer.dump();
  } catch (const Json::exception&) {
    text = "null";
  }
  GObjectPtr<JSCValue> result(jsc_value_new_from_json(jsc_value_get_context(value), text.c_str()));
  webkit_script_message_reply_return_value(reply, result.get());
  return TRUE;
}

Json EditorHost::answerStore(const Json& body) {
  auto request = wire::storeRequest(body);
  if (!request || !links_.onStore) return nullptr;
  auto answer = links_.onStore(*request);
  return answer ? std::move(*answer) : Json(nullptr);
}

// ---- Page calls ----

Task<std::optional<Json>> EditorHost::call(std::string expression, Json args) {
  return callIn(nullptr, std::move(expression), std::move(args));
}

Task<std::optional<Json>> EditorHost::callIn(const char* world, std::string expression,
                                             Json args) {
  // Each argument travels as JSON text and is parsed in the page: WebKit's own conversion
  // knows neither Booleans, lists nor null.
  std::string body;
  std::optional<std::string> problem;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  if (!args.is_null() && !args.is_object()) problem = "the arguments are not an object";
  // Both named: a loop over the items of a temporary would read it after it is gone.
  const Json none = Json::object();
  for (const auto& [name, value] : (args.is_object() ? args : none).items()) {
    if (problem) break;
    if (!isIdentifier(name)) {
      problem = "bad argument name " + name;
      break;
    }
    try {
      g_variant_builder_add(&builder, "{sv}", name.c_str(),
                            g_variant_new_string(value.dump().c_str()));
    } catch (const Json::exception& e) {
      problem = e.what();
      break;
    }
    body += name + " = JSON.parse(" + name + ");\n";
  }
  GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
  if (problem) {
    g_variant_unref(arguments);
    diag("page call failed: " + expression + " — " + *problem);
    co_return std::nullopt;
  }
  body += "return (" + expression + ") ?? null;";

  auto view = retain(web_->view());  // nothing of the host is touched after the wait
  auto outcome = co_await awaitCallback<CallOutcome>([&](CallDone done) {
    webkit_web_view_call_async_javascript_function(view.get(), body.c_str(), -1, arguments, world,
                                                   nullptr, nullptr, &callDone,
                                                   new CallDone(std::move(done)));
  });
  g_variant_unref(arguments);
  if (outcome.error) {
    diag("page call failed: " + expression + " — " + *outcome.error);
    co_return std::nullopt;
  }
  if (!outcome.json) co_return std::nullopt;
  Json value = Json::parse(*outcome.json, nullptr, false);
  if (value.is_discarded() || value.is_null()) co_return std::nullopt;
  co_return value;
}

void EditorHost::fire(std::string expression, Json args) {
  call(std::move(expression), std::move(args)).detach();
}

// ---- The page's functions: the only place their expressions are written ----

// Pages that keep no writing log leave the function out.
Task<void> EditorHost::flushLog() {
  return discard(call("window.tvnMac.flushLog && window.tvnMac.flushLog()", Json::object()));
}

Task<void> EditorHost::setAccount(bool on) {
  return discard(call("window.tvnMac.setAccount(on)", Json{{"on", on}}));
}

Task<void> EditorHost::syncDocs(std::vector<std::string> uids) {
  return discard(call("window.tvnMac.syncDocs(u)", Json{{"u", std::move(uids)}}));
}

Task<std::optional<PageExport>> EditorHost::exportAs(std::string format) {
  return answered<std::optional<PageExport>>(
      call("window.tvnMac.exportAs(f)", Json{{"f", std::move(format)}}), wire::exportReply);
}

// The keys typed just before a switch of draft belong to the draft they were typed into:
// WebKit hands key presses to the page one at a time, so some may still wait their turn
// behind the page's current one when the switch comes, and a call sent now would overtake
// them. So from a switch on, the web view holds the presses typed, and the new draft goes
// to the page only once the page has taken every press passed on before; then the presses
// held since are passed on, up to the next switch, and so on. The presses typed after the
// last switch go on once the page has its draft. A flush takes its turn the same way, so
// that it writes out every press typed before it, into the draft it was typed into.
Task<void> EditorHost::load(Json record) {
  Json args = Json::object();
  args["d"] = std::move(record);
  if (pageLoading()) {
    // The presses held meanwhile are the page's own, replayed once it has loaded, into
    // whichever draft it then holds.
    co_await call("window.tvnMac.load(d)", std::move(args));
    co_return;
  }
  web_->keys().hold();
  co_await inTurn(Turn::load, std::move(args));
}

Task<void> EditorHost::flush() {
  if (pageLoading()) return discard(call("window.tvnMac.flush()", Json::object()));
  return inTurn(Turn::flush, Json::object());
}

bool EditorHost::pageLoading() const {
  return !switching_ && !keptForNext_ && web_->keys().holding();
}

Task<void> EditorHost::inTurn(Turn::Kind kind, Json args) {
  std::size_t before = web_->keys().heldSoFar();
  if (keptForNext_) {
    before = std::min(before, *keptForNext_);
    if (kind == Turn::load) keptForNext_.reset();
  }
  co_await awaitCallback<bool>([&](std::function<void(bool)> done) {
    turns_.push_back(Turn{kind, std::move(args), before, std::move(done)});
    if (!switching_) takeTurns().detach();
  });
}

Task<void> EditorHost::takeTurns() {
  switching_ = true;
  std::weak_ptr<bool> alive = alive_;
  while (!turns_.empty()) {
    Turn next = std::move(turns_.front());
    turns_.pop_front();
    // The presses held before this turn go to the draft the page holds now; each is
    // counted as it passes on.
    const std::size_t before = web_->keys().passOn(next.heldBefore);
    Json passed = Json::object();
    passed["n"] = web_->passedKeys() - keyBase_ + before;
    co_await callIn(kKeyWorld, "window.__tvnKeysTaken && window.__tvnKeysTaken(n)",
                    std::move(passed));
    if (alive.expired()) co_return;
    const char* expression =
        next.kind == Turn::load ? "window.tvnMac.load(d)" : "window.tvnMac.flush()";
    co_await call(expression, std::move(next.args));
    if (alive.expired()) co_return;
    next.done(true);
    if (alive.expired()) co_return;
  }
  switching_ = false;
  if (!keptForNext_) web_->keys().replay();  // else they wait for the next draft
}

Task<std::optional<Json>> EditorHost::place() {
  return answered<std::optional<Json>>(call("window.tvnMac.place()", Json::object()),
                                       wire::objectReply);
}

Task<std::optional<PageDuplicate>> EditorHost::duplicate() {
  return answered<std::optional<PageDuplicate>>(call("window.tvnMac.duplicate()", Json::object()),
                                                wire::duplicateReply);
}

Task<void> EditorHost::starter(Json definition) {
  return discard(call("window.tvnMac.starter(def)", Json{{"def", std::move(definition)}}));
}

Task<std::optional<PageMarkdown>> EditorHost::markdownFor(Json record) {
  return answered<std::optional<PageMarkdown>>(
      call("window.tvnMac.markdownFor(d)", Json{{"d", std::move(record)}}), wire::markdownReply);
}

Task<bool> EditorHost::tidy() {
  return answered<bool>(call("window.tvnMac.tidy()", Json::object()), wire::trueReply);
}

void EditorHost::focus() {
  // Keyboard focus moves at once, even while the page call is still on its way.
  gtk_widget_grab_focus(GTK_WIDGET(web_->view()));
  fire("window.tvnMac.focus()", Json::object());
}

void EditorHost::keepKeysForNext() {
  gtk_widget_grab_focus(GTK_WIDGET(web_->view()));
  web_->keys().hold();
  if (!keptForNext_) keptForNext_ = web_->keys().heldSoFar();
}

void EditorHost::setPrefs(const Prefs& prefs) {
  fire("window.tvnMac.setPrefs(p)", {{"p", prefs.forWeb()}});
}

void EditorHost::setQuota(const Json& quota) {
  fire("window.tvnMac.setQuota(q)", {{"q", quota}});
}

void EditorHost::setFocus(bool on, double width) {
  fire("window.tvnMac.setFocus(on, w)", {{"on", on}, {"w", width}});
}

void EditorHost::pencil() {
  fire("window.tvnMac.pencil()", Json::object());
}

void EditorHost::panel(PagePanel name) {
  fire("window.tvnMac.panel(" + quoted(wire::name(name)) + ")", Json::object());
}

void EditorHost::tool(PageTool name) {
  fire("window.tvnMac." + std::string(wire::name(name)) + "()", Json::object());
}

void EditorHost::format(BlockKind kind) {
  fire("window.tvnMac.format(" + quoted(wire::name(kind)) + ")", Json::object());
}

void EditorHost::rename() {
  fire("window.tvnMac.rename()", Json::object());
}

void EditorHost::saveVersion() {
  fire("window.tvnMac.saveVersion()", Json::object());
}

// ---- The view ----

void EditorHost::setPaper(const std::string& css) {
  GdkRGBA paper;
  if (gdk_rgba_parse(&paper, css.c_str()))
    webkit_web_view_set_background_color(web_->view(), &paper);
}

void EditorHost::snapshot(SnapshotDone done) {
  EditorSnapshot::take(web_->view(), std::move(done));
}

void EditorHost::print(Gtk::Window* parent, const std::string& jobTitle) {
  PrintJob::start(web_->view(), parent, jobTitle);
}

// ---- Held keys ----

void EditorHost::releaseKeys() {
  // A switch of draft passes the presses on in its turn.
  if (switching_ || keptForNext_) return;
  auto& keys = web_->keys();
  if (!keys.holding()) return;
  if (keys.heldCount() == 0) return keys.replay();
  replayAfterFocus().detach();
}

Task<void> EditorHost::replayAfterFocus() {
  std::weak_ptr<bool> alive = alive_;
  gtk_widget_grab_focus(GTK_WIDGET(web_->view()));  // the replayed presses go to the focus
  auto focusing = call(std::string("window.tvnMac.focus()"), Json::object());
  co_await focusing;
  if (alive.expired()) co_return;
  Timing::mark("keys.replayed");
  web_->keys().replay();  // presses typed while waiting are replayed with the rest
}

}  // namespace tvn
