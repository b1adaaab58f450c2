#include "account/service_client.h"

#include <memory>
#include <utility>

#include "base/diag.h"
#include "shared/loopback_host.h"

namespace tvn {
namespace {

// libsoup's time-out is for silence on the socket. The page's requests may wait minutes for
// a streamed answer, so the session allows that; JSON requests carry their own deadline.
constexpr unsigned kSilenceSeconds = 310;
// Long-lived page streams must not hold up the account's requests to the same host.
constexpr int kConnectionsPerHost = 8;

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

// What one step of a fetch gives back: the opened body stream or a piece of it, or the error.
struct Sent {
  GInputStream* stream = nullptr;
  GError* error = nullptr;
};
struct Piece {
  GBytes* bytes = nullptr;
  GError* error = nullptr;
};

// A body is read in pieces of this size, so that a long one is refused once it passes the
// limit instead of being taken whole.
constexpr gsize kPiece = 64 * 1024;

// A request's end: the timer cancels the send, and the send's failure then reads as a
// time-out rather than as the caller's cancelling.
struct Deadline {
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  guint timer = 0;
  bool passed = false;

  static gboolean ring(gpointer data) {
    auto& self = **static_cast<std::shared_ptr<Deadline>*>(data);
    self.passed = true;
    self.timer = 0;
    g_cancellable_cancel(self.cancellable.get());
    return G_SOURCE_REMOVE;
  }
};

using Finish = std::function<void(GObject*, GAsyncResult*)>;

void finishCall(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Finish> finish(static_cast<Finish*>(data));
  (*finish)(source, result);
}

}  // namespace

ServiceClient::ServiceClient(std::string server, std::string label)
    : server_(std::move(server)), label_(std::move(label)) {}

SoupSession* ServiceClient::session() {
  static SoupSession* shared = soup_session_new_with_options(
      "timeout", kSilenceSeconds, "max-conns-per-host", kConnectionsPerHost, nullptr);
  return shared;
}

bool ServiceClient::mayCarryToken(const std::string& server) {
  UriPtr uri(g_uri_parse(server.c_str(), G_URI_FLAGS_NONE, nullptr));
  // Credentials in the address would be kept in the clear in the settings; the extension
  // host refuses such an address too.
  if (!uri || g_uri_get_userinfo(uri.get())) return false;
  const char* scheme = g_uri_get_scheme(uri.get());
  if (g_ascii_strcasecmp(scheme, "https") == 0) return true;
  const char* host = g_uri_get_host(uri.get());
  return g_ascii_strcasecmp(scheme, "http") == 0 && host && isLoopbackHost(host);
}

std::optional<std::string> ServiceClient::target(const std::string& server,
                                                 const std::string& encodedPath,
                                                 const char* encodedQuery) {
  UriPtr base(g_uri_parse(server.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!base || !g_uri_get_host(base.get())) return std::nullopt;
  std::string path = g_uri_get_path(base.get());
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += encodedPath;
  char* joined = g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(base.get()), nullptr,
                            g_uri_get_host(base.get()), g_uri_get_port(base.get()), path.c_str(),
                            encodedQuery && *encodedQuery ? encodedQuery : nullptr, nullptr);
  std::string result(joined);
  g_free(joined);
  return result;
}

std::string ServiceClient::segment(std::string_view text) {
  // An escaped dot still counts as a dot: URL parsers, libsoup's among them, decode "%2E"
  // and then drop the step. The escape of the percent sign is read as a name. Such a segment
  // is never a real uid, so all it must do is stay one segment.
  if (text == ".") return "%252E";
  if (text == "..") return "%252E%252E";
  std::string whole(text);
  gchar* raw = g_uri_escape_string(whole.c_str(), nullptr, FALSE);
  std::string result = raw;
  g_free(raw);
  return result;
}

GObjectPtr<SoupMessage> ServiceClient::message(const std::string& method,
                                               const std::string& encodedPath,
                                               const char* encodedQuery,
                                               const std::optional<std::string>& token) const {
  if (token && !mayCarryToken(server_)) {
    UriPtr uri(g_uri_parse(server_.c_str(), G_URI_FLAGS_NONE, nullptr));
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    diag(label_ + ": refusing to send the token to " + (host ? host : "?") + " without https");
    throw APIError(0, "insecure");
  }
  auto address = target(server_, encodedPath, encodedQuery);
  GObjectPtr<SoupMessage> message(address ? soup_message_new(method.c_str(), address->c_str())
                                          : nullptr);
  if (!message) {
    diag(label_ + ": the service address is not a usable URL");
    throw APIError(0, "offline");
  }
  soup_message_set_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  if (token) {
    soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Authorization",
                                 ("Bearer " + *token).c_str());
  }
  return message;
}

Task<ServiceClient::Reply> ServiceClient::fetch(GObjectPtr<SoupMessage> message,
                                                std::chrono::seconds deadline, std::size_t limit) {
  auto clock = std::make_shared<Deadline>();
  clock->timer = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(deadline.count()), &Deadline::ring,
      new std::shared_ptr<Deadline>(clock),
      [](gpointer data) { delete static_cast<std::shared_ptr<Deadline>*>(data); });
  auto* sending = message.get();
  auto* cancel = clock->cancellable.get();
  // Whatever way this ends, the timer goes and an unfinished read is cancelled.
  struct Stop {
    Deadline& clock;
    ~Stop() {
      if (clock.timer) g_source_remove(clock.timer);
      clock.timer = 0;
      g_cancellable_cancel(clock.cancellable.get());
    }
  } stop{*clock};
  auto failed = [&clock](GError* error) {
    APIError failure = clock->passed ? APIError(0, "offline") : ServiceClient::failure(error);
    g_error_free(error);
    return failure;
  };

  auto opening = awaitCallback<Sent>([sending, cancel](auto done) {
    soup_session_send_async(session(), sending, G_PRIORITY_DEFAULT, cancel, finishCall,
                            new Finish([done](GObject* source, GAsyncResult* result) {
                              Sent outcome;
                              outcome.stream = soup_session_send_finish(SOUP_SESSION(source),
                                                                        result, &outcome.error);
                              done(outcome);
                            }));
  });
  Sent opened = co_await opening;
  if (opened.error) throw failed(opened.error);
  GObjectPtr<GInputStream> body(opened.stream);

  Reply reply;
  reply.status = static_cast<std::int64_t>(soup_message_get_status(message.get()));
  const bool success = reply.status >= 200 && reply.status <= 299;
  auto tooLarge = [&] {
    return success ? APIError(0, "too_large") : failure(reply.status, nlohmann::json::object());
  };
  const goffset announced =
      soup_message_headers_get_content_length(soup_message_get_response_headers(message.get()));
  if (announced > 0 && static_cast<std::uint64_t>(announced) > limit) throw tooLarge();
  if (announced > 0) reply.body.reserve(static_cast<std::size_t>(announced));

  auto* stream = body.get();
  while (true) {
    auto reading = awaitCallback<Piece>([stream, cancel](auto done) {
      g_input_stream_read_bytes_async(stream, kPiece, G_PRIORITY_DEFAULT, cancel, finishCall,
                                      new Finish([done](GObject* source, GAsyncResult* result) {
                                        Piece piece;
                                        piece.bytes = g_input_stream_read_bytes_finish(
                                            G_INPUT_STREAM(source), result, &piece.error);
                                        done(piece);
                                      }));
    });
    Piece piece = co_await reading;
    if (piece.error) throw failed(piece.error);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(piece.bytes, &size));
    const bool over = reply.body.size() + size > limit;
    if (!over && size > 0) reply.body.append(data, size);
    g_bytes_unref(piece.bytes);
    if (over) throw tooLarge();
    if (size == 0) break;
  }
  co_return reply;
}

void ServiceClient::open(SoupMessage* message, GCancellable* cancellable, Opened opened) {
  soup_session_send_async(
      session(), message, G_PRIORITY_DEFAULT, cancellable, finishCall,
      new Finish([opened = std::move(opened)](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        GObjectPtr<GInputStream> body(
            soup_session_send_finish(SOUP_SESSION(source), result, &error));
        opened(std::move(body), error);
      }));
}

APIError ServiceClient::failure(const GError* error) {
  bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  return APIError(0, cancelled ? "cancelled" : "offline");
}

APIError ServiceClient::failure(std::int64_t status, const nlohmann::json& reply) {
  std::string code = "http_" + std::to_string(status);
  if (auto error = reply.find("error"); error != reply.end() && error->is_object()) {
    if (auto found = error->find("code"); found != error->end() && found->is_string()) {
      code = found->get<std::string>();
    }
  }
  return APIError(status, std::move(code));
}

}  // namespace tvn
