#include "editor/sign_in_window.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include <glib/gstdio.h>
#include <glibmm/main.h>

#include "base/diag.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

SignInWindow* current = nullptr;

// A folder only this user can enter; false when it cannot be made so.
bool privateFolder(const std::filesystem::path& folder) {
  return g_mkdir_with_parents(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

WebKitNetworkSession* SignInWindow::session() {
  static WebKitNetworkSession* shared = [] {
    Defaults::makeDataDir();
    const auto root = Defaults::dataDir() / "sign-in";
    const auto data = root / "data", cache = root / "cache";
    if (privateFolder(root) && privateFolder(data) && privateFolder(cache)) {
      return webkit_network_session_new(data.c_str(), cache.c_str());
    }
    // Without a private folder nothing is kept: the user signs in on the site each time.
    diag("sign-in: cannot make a private folder for the sign-in window's website data");
    return webkit_network_session_new_ephemeral();
  }();
  return shared;
}

SignInWindow* SignInWindow::shown() {
  return current;
}

SignInWindow::SignInWindow() {
  set_title(t("mac.signin.title"));
  set_default_size(520, 680);
  view_ = WEBKIT_WEB_VIEW(
      g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session(), nullptr)));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&SignInWindow::onPolicy), this);
  // Through GTK's own call: the view stays ours (one reference, released below) and no
  // C++ wrapper of it takes a reference it does not own.
  gtk_window_set_child(gobj(), GTK_WIDGET(view_));
  // Closing the window ends the attempt with the window's own error, not as cancelled.
  // finish() closes and frees the window; GTK is told the close is handled.
  signal_close_request().connect(
      [this] {
        finish({std::nullopt, std::string("the sign-in window was closed")});
        return true;
      },
      false);
}

SignInWindow::~SignInWindow() {
  if (current == this) current = nullptr;
  g_signal_handlers_disconnect_by_func(view_, reinterpret_cast<gpointer>(&SignInWindow::onPolicy),
                                       this);
  gtk_window_set_child(gobj(), nullptr);
  g_object_unref(view_);
}

Task<std::optional<std::string>> SignInWindow::run(Gtk::Window* parent, std::string address) {
  // Made apart from the co_await: GCC 12 destroys temporaries of an awaited expression twice.
  AwaitCallback<Outcome>::Start show = [parent, address](auto done) {
    auto* window = new SignInWindow();
    window->done_ = std::move(done);
    current = window;
    if (parent) {
      window->set_transient_for(*parent);
      window->set_modal(true);
    }
    webkit_web_view_load_uri(window->view_, address.c_str());
    window->present();
  };
  auto shown = awaitCallback<Outcome>(std::move(show));
  Outcome outcome = co_await shown;
  if (outcome.error) throw WebAuthError(*outcome.error);
  co_return outcome.callback;
}

gboolean SignInWindow::onPolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, SignInWindow* self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's own handling
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* raw = request ? webkit_uri_request_get_uri(request) : nullptr;
  const std::string uri = raw ? raw : "";
  switch (webAuthStep(uri, static_cast<bool>(self->done_))) {
    case WebAuthStep::take:
      webkit_policy_decision_ignore(decision);
      self->finish({uri, std::nullopt});
      return TRUE;
    case WebAuthStep::load:
      if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The sign-in road stays in this one window.
        webkit_policy_decision_ignore(decision);
        webkit_web_view_load_uri(view, uri.c_str());
        return TRUE;
      }
      webkit_policy_decision_use(decision);
      return TRUE;
    case WebAuthStep::refuse:
      webkit_policy_decision_ignore(decision);
      if (webAuthStep(uri, true) == WebAuthStep::take) {
        diag("sign-in: a callback arrived while no sign-in was waiting; ignored");
      }
      return TRUE;
  }
  return FALSE;
}

void SignInWindow::finish(Outcome outcome) {
  if (!done_) return;
  auto done = std::exchange(done_, nullptr);
  if (current == this) current = nullptr;
  // Closed and freed on the next turn: this may run inside one of the web view's own signal
  // handlers.
  Glib::signal_idle().connect_once([this] {
    hide();
    delete this;
  });
  done(std::move(outcome));
}

}  // namespace tvn
