// Forwards the editor page's requests under "/api/v1/" to the service with the account's
// bearer token, and streams the service's answer back. The page never holds the token; the
// token only ever goes to the configured service, over https or to the loopback address.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <libsoup/soup.h>
#include <webkit/webkit.h>

namespace tvn {

class APIProxy {
 public:
  // `server`: the service's base address.
  explicit APIProxy(std::string server);
  ~APIProxy();
  APIProxy(const APIProxy&) = delete;
  APIProxy& operator=(const APIProxy&) = delete;

  // Asked at the time of each request; nothing means signed out.
  std::function<std::optional<std::string>()> token;

  // `encodedPath`: the request's path exactly as the page encoded it.
  void start(WebKitURISchemeRequest* request, const std::string& encodedPath);

  // Whether `server` may receive the token: https, or http on the loopback address.
  static bool mayCarryToken(const std::string& server);

  // The forwarded address: the server's address with the path and query appended.
  static std::optional<std::string> target(const std::string& server,
                                           const std::string& encodedPath,
                                           const char* encodedQuery);

 private:
  SoupSession* session();

  std::string server_;
  SoupSession* session_ = nullptr;  // made on first use
};

}  // namespace tvn
