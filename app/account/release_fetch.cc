#include "account/release_fetch.h"

#include "account/service_client.h"
#include "base/app_info.h"
#include "base/diag.h"

namespace tvn {

std::string releaseFeedPath() {
  const std::string& chosen = AppInfo::shared().updateFeed;
  const bool plain = chosen.size() > 1 && chosen[0] == '/' && chosen[1] != '/' &&
                     chosen.find_first_of("?#@\\ ") == std::string::npos;
  return plain ? chosen : "/updates/release.json";
}

Task<std::optional<std::string>> fetchReleaseFeed(std::string server, std::string path) {
  try {
    ServiceClient client(server, "updates");
    auto message = client.message("GET", path, nullptr, std::nullopt);
    ServiceClient::Reply reply =
        co_await ServiceClient::fetch(std::move(message), std::chrono::seconds(30));
    if (reply.status == 200) co_return reply.body;
    diag("release feed: HTTP " + std::to_string(reply.status));
  } catch (const APIError& e) {
    diag("release feed: " + e.code);
  }
  co_return std::nullopt;
}

}  // namespace tvn
