// A sign-in browser for tests without a display: it fetches the stand-in service's
// authorisation page and follows the page's own hand-over to the callback scheme, as the
// sign-in window would. `answer` picks how the page answers (see service/README.md).
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "stand_in_service.h"
#include "account/web_auth.h"

namespace tvn::testing {

// The address the page sends the browser on to, or nothing when it sends none.
inline std::optional<std::string> handOver(const std::string& page) {
  const std::string start = "location.replace(";
  auto from = page.find(start);
  if (from == std::string::npos) return std::nullopt;
  from += start.size();
  auto to = page.find(");", from);
  auto target = nlohmann::json::parse(page.substr(from, to - from), nullptr, false);
  if (!target.is_string()) return std::nullopt;
  return target.get<std::string>();
}

// Every address it was shown lands in `shown`.
inline WebAuth pageBrowser(std::string answer = {}, std::vector<std::string>* shown = nullptr) {
  return [answer, shown](std::string address) -> Task<std::optional<std::string>> {
    if (shown) shown->push_back(address);
    if (!answer.empty()) address += "&answer=" + answer;
    HttpResult page = httpRequest("GET", address);
    if (auto target = handOver(page.body)) co_return target;
    throw WebAuthError("the page sent no callback (" + std::to_string(page.status) + ")");
  };
}

}  // namespace tvn::testing
