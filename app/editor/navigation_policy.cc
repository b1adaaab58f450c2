#include "editor/navigation_policy.h"

namespace tvn {
namespace {

// The scheme exactly as written, or empty when the address has none.
std::string_view schemeOf(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  return uri.substr(0, colon);
}

}  // namespace

NavigationVerdict navigationVerdict(std::string_view uri, bool userStarted) {
  auto scheme = schemeOf(uri);
  if (scheme == "tvn-app") return NavigationVerdict::allow;
  if (scheme == "http" || scheme == "https" || scheme == "mailto") {
    return userStarted ? NavigationVerdict::openOutside : NavigationVerdict::cancel;
  }
  return NavigationVerdict::cancel;
}

}  // namespace tvn
