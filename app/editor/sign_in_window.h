// The sign-in window: a small modal window over the main window holding a web view on the
// service's authorisation page. Its website data live in a session of their own, kept in a
// private folder under the data folder, so a user already signed in on the site goes
// straight through, as in their browser. A navigation to the "tavrin" callback scheme is
// caught before anything loads, ends the attempt and closes the window.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include "account/web_auth.h"
#include "base/task.h"

namespace tvn {

class SignInWindow : public Gtk::Window {
 public:
  // Shows `address` in a new window over `parent` (none: on its own) and resolves with the
  // callback address. Throws WebAuthError when the user closes the window first.
  static Task<std::optional<std::string>> run(Gtk::Window* parent, std::string address);

  // The window of the attempt under way, or null; tests close it as a user would.
  static SignInWindow* shown();
  // The sign-in window's own website-data session, made once: "sign-in" in the data folder.
  static WebKitNetworkSession* session();

  WebKitWebView* webView() const { return view_; }

  ~SignInWindow() override;

 private:
  struct Outcome {
    std::optional<std::string> callback;
    std::optional<std::string> error;
  };

  SignInWindow();

  static gboolean onPolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, SignInWindow* self);
  // Ends the attempt once; later navigations find none waiting. The window then closes and
  // is freed on the next turn of the main loop.
  void finish(Outcome outcome);

  WebKitWebView* view_ = nullptr;
  std::function<void(Outcome)> done_;  // empty once the attempt has ended
};

}  // namespace tvn
