// Forwards the editor page's requests under "/api/v1/" to the service with the account's
// bearer token, and streams the service's answer back at the pace the page takes it in. The page
// never holds the token; where the token may go is the HTTP client's rule (ServiceClient).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "account/service_client.h"

namespace tvn {

class APIProxy {
 public:
  // The longest answer passed to the page; a longer one is cut off with an error.
  static constexpr std::uint64_t kBodyLimit = std::uint64_t{256} << 20;

  // `server`: the service's base address. `bodyLimit`: the longest answer, in bytes.
  explicit APIProxy(std::string server, std::uint64_t bodyLimit = kBodyLimit);
  APIProxy(const APIProxy&) = delete;
  APIProxy& operator=(const APIProxy&) = delete;

  // Asked at the time of each request; nothing means signed out.
  std::function<std::optional<std::string>()> token;

  // Calls its argument once the page's process has taken in what WebKit was handed so far;
  // answers are read from the service no faster than that. Unset, they are not held back.
  std::function<void(std::function<void()> resume)> pace;

  // `encodedPath`: the request's path exactly as the page encoded it. Only requests of the
  // editor's own host are forwarded.
  void start(WebKitURISchemeRequest* request, const std::string& encodedPath);

 private:
  ServiceClient client_;
  std::uint64_t bodyLimit_;
};

}  // namespace tvn
