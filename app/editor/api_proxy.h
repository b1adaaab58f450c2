// Forwards the editor page's requests under "/api/v1/" to the service with the account's
// bearer token, and streams the service's answer back. The page never holds the token;
// where the token may go is the HTTP client's rule (ServiceClient).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "account/service_client.h"

namespace tvn {

class APIProxy {
 public:
  // `server`: the service's base address.
  explicit APIProxy(std::string server);
  APIProxy(const APIProxy&) = delete;
  APIProxy& operator=(const APIProxy&) = delete;

  // Asked at the time of each request; nothing means signed out.
  std::function<std::optional<std::string>()> token;

  // `encodedPath`: the request's path exactly as the page encoded it. Only requests of the
  // editor's own host are forwarded.
  void start(WebKitURISchemeRequest* request, const std::string& encodedPath);

 private:
  ServiceClient client_;
};

}  // namespace tvn
