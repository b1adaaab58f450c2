// The one HTTP client for the service: one libsoup session for the whole process, one rule
// for where a bearer token may go, and one place that turns failures into APIError. The
// account's JSON requests and the editor page's proxied requests both go through it, so a
// change to the token rule or to the session is made here and nowhere else.
//
// The rule: a token goes only to the configured service (requests are built from a path
// below its address, never from a whole address), only over https or plain http to a
// loopback address, and never follows a redirect (a redirect's status is the answer).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include "account/api_error.h"
#include "base/gobject_ptr.h"
#include "base/task.h"

namespace tvn {

class ServiceClient {
 public:
  // `server`: the configured service's base address. `label` starts the client's log lines.
  ServiceClient(std::string server, std::string label);

  const std::string& server() const { return server_; }

  // A request to `method` the service at `encodedPath` (already percent-encoded, after the
  // server's own path) with `encodedQuery` as given (none when null or empty). Redirects are
  // not followed; with a token it carries "Authorization: Bearer <token>". Throws
  // APIError{0, "insecure"} when the token may not go to this service, and
  // APIError{0, "offline"} when the address is unusable.
  GObjectPtr<SoupMessage> message(const std::string& method, const std::string& encodedPath,
                                  const char* encodedQuery,
                                  const std::optional<std::string>& token) const;

  // A whole reply: its HTTP status and body.
  struct Reply {
    std::int64_t status = 0;
    std::string body;
  };

  // The most a reply's body may hold unless the caller says otherwise.
  static constexpr std::size_t kDefaultLimit = std::size_t{1} << 20;

  // Sends and reads the whole reply, giving up after `deadline`. A failure without a reply
  // throws APIError (see failure()). A body longer than `limit` is not read further: a
  // success throws APIError{0, "too_large"}, a failure status its failure() without a body.
  static Task<Reply> fetch(GObjectPtr<SoupMessage> message, std::chrono::seconds deadline,
                           std::size_t limit = kDefaultLimit);

  // Sends, and calls `opened` once the reply's headers are in with the body stream to read
  // at the reader's own pace, or with the error (which `opened` then owns).
  using Opened = std::function<void(GObjectPtr<GInputStream> body, GError* error)>;
  static void open(SoupMessage* message, GCancellable* cancellable, Opened opened);

  // The failure of a request without a reply: "cancelled" when it was cancelled, else
  // "offline" (time-outs included); status 0.
  static APIError failure(const GError* error);
  // The failure of a reply outside 200-299: the service's "error" object's string "code",
  // else "http_" + status.
  static APIError failure(std::int64_t status, const nlohmann::json& reply);

  // Whether a token may go to `server`: https, or plain http to a loopback address.
  static bool mayCarryToken(const std::string& server);

  // `server` with `encodedPath` after its own path and `encodedQuery` as given; nothing
  // when the server has no host.
  static std::optional<std::string> target(const std::string& server,
                                           const std::string& encodedPath,
                                           const char* encodedQuery);

  // Percent-encodes text as one path segment ("a/b c" -> "a%2Fb%20c"). "." and ".." become
  // "%252E" and "%252E%252E", so that no segment can walk up the service's path.
  static std::string segment(std::string_view text);

  // The process's one session: no cookie jar, no cache, nothing kept between requests.
  static SoupSession* session();

 private:
  std::string server_;
  std::string label_;
};

}  // namespace tvn
