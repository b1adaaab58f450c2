// The browser part of signing in: a window of the application shows the service's
// authorisation page and hands back the address the service sends the browser to on the
// application's own "tavrin" scheme. The window itself is GTK (views/sign_in_window.h);
// the account only sees this function type, so sign-in runs in tests without a display.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/task.h"

namespace tvn {

// How a sign-in window ended without a callback, other than by being cancelled: the user
// closed it, or the page could not be shown. what() gives the reason, for the log.
struct WebAuthError : std::exception {
  explicit WebAuthError(std::string reason_) : reason(std::move(reason_)) {}
  const char* what() const noexcept override { return reason.c_str(); }
  std::string reason;
};

// Shows `address` and resolves with the first navigation to the callback scheme; nothing
// when the session ended with neither a callback nor an error. Throws WebAuthError.
using WebAuth = std::function<Task<std::optional<std::string>>(std::string address)>;

// The scheme of the sign-in callback.
inline constexpr std::string_view kCallbackScheme = "tavrin";

// What the sign-in window does with a navigation it is asked about.
enum class WebAuthStep {
  load,    // a page of the sign-in road: http, https, about:blank
  take,    // the callback of the attempt under way: never loaded; ends the attempt
  refuse,  // anything else, and a callback while no attempt is waiting: never loaded
};
WebAuthStep webAuthStep(std::string_view uri, bool attemptPending);

}  // namespace tvn
