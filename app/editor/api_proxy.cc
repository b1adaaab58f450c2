#include "editor/api_proxy.h"

#include <string_view>
#include <utility>

#include "base/diag.h"
#include "base/gobject_ptr.h"
#include "editor/scheme_reply.h"

namespace tvn {
namespace {

constexpr unsigned kTimeoutSeconds = 310;
constexpr std::string_view kSignIn = R"({"error":{"code":"unauthenticated","message":"Sign in"}})";

// One forwarded request, from the page's request to the service's answer. WebKit owns the
// scheme request; it is watched, not held, so that the page dropping the request (which
// frees it) cancels the forwarding at once.
class Forward {
 public:
  Forward(WebKitURISchemeRequest* request, SoupSession* session, SoupMessage* message)
      : request_(request), session_(retain(session)), message_(message) {
    g_object_weak_ref(G_OBJECT(request_), &Forward::dropped, this);
  }

  ~Forward() { forget(); }

  // Reads the body without blocking, then sends; the forward frees itself at the end.
  static void begin(Forward* self, GInputStream* body) {
    if (!body) return self->send();
    GObjectPtr<GOutputStream> sink(g_memory_output_stream_new_resizable());
    auto* target = sink.get();
    self->body_ = std::move(sink);
    g_output_stream_splice_async(
        target, body,
        static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                              G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
        G_PRIORITY_DEFAULT, self->cancellable_.get(), &Forward::bodyRead, self);
  }

 private:
  static void dropped(gpointer data, GObject*) {
    auto* self = static_cast<Forward*>(data);
    self->request_ = nullptr;
    g_cancellable_cancel(self->cancellable_.get());
  }

  void forget() {
    if (request_) g_object_weak_unref(G_OBJECT(request_), &Forward::dropped, this);
    request_ = nullptr;
  }

  static void bodyRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Forward> self(static_cast<Forward*>(data));
    GError* error = nullptr;
    if (g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error) < 0) {
      return self->fail(error);
    }
    GBytes* bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(source));
    soup_message_set_request_body_from_bytes(self->message_.get(), nullptr, bytes);
    g_bytes_unref(bytes);
    self.release()->send();
  }

  void send() {
    soup_session_send_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT, cancellable_.get(),
                            &Forward::sent, this);
  }

  static void sent(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Forward> self(static_cast<Forward*>(data));
    GError* error = nullptr;
    GObjectPtr<GInputStream> stream(soup_session_send_finish(self->session_.get(), result, &error));
    if (!stream) return self->fail(error);
    if (!self->request_) return;  // the page no longer wants it; the stream closes here
    self->pass(stream.get());
  }

  // Hands the service's answer to WebKit, which reads it piece by piece as it arrives.
  void pass(GInputStream* stream) {
    auto* message = message_.get();
    auto status = soup_message_get_status(message);
    const char* type =
        soup_message_headers_get_one(soup_message_get_response_headers(message), "Content-Type");
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, -1));
    const char* phrase = soup_message_get_reason_phrase(message);
    if (!phrase || !*phrase) phrase = soup_status_get_phrase(status);
    webkit_uri_scheme_response_set_status(response.get(), status, phrase ? phrase : "");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (type) {
      webkit_uri_scheme_response_set_content_type(response.get(), type);
      soup_message_headers_append(headers, "Content-Type", type);
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    auto* request = request_;
    forget();  // from here on WebKit's own cancelling of the read stops the transfer
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  void fail(GError* error) {
    if (request_) webkit_uri_scheme_request_finish_error(request_, error);
    g_error_free(error);
  }

  WebKitURISchemeRequest* request_;
  GObjectPtr<SoupSession> session_;
  GObjectPtr<SoupMessage> message_;
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  GObjectPtr<GOutputStream> body_;
};

bool isLoopback(const char* host) {
  if (!host) return false;
  std::string_view name(host);
  if (name == "localhost" || name == "::1" || name == "[::1]") return true;
  GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(host));
  return address && g_inet_address_get_is_loopback(address.get());
}

}  // namespace

APIProxy::APIProxy(std::string server) : server_(std::move(server)) {}

APIProxy::~APIProxy() {
  if (session_) g_object_unref(session_);
}

SoupSession* APIProxy::session() {
  // No cookie jar and no cache: the session keeps nothing between requests.
  if (!session_) session_ = soup_session_new_with_options("timeout", kTimeoutSeconds, nullptr);
  return session_;
}

bool APIProxy::mayCarryToken(const std::string& server) {
  GUri* uri = g_uri_parse(server.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  std::string_view scheme = g_uri_get_scheme(uri);
  bool ok = scheme == "https" || (scheme == "http" && isLoopback(g_uri_get_host(uri)));
  g_uri_unref(uri);
  return ok;
}

std::optional<std::string> APIProxy::target(const std::string& server,
                                            const std::string& encodedPath,
                                            const char* encodedQuery) {
  GUri* base = g_uri_parse(server.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!base || !g_uri_get_host(base)) {
    if (base) g_uri_unref(base);
    return std::nullopt;
  }
  std::string path = g_uri_get_path(base);
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += encodedPath;
  char* joined = g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(base), nullptr,
                            g_uri_get_host(base), g_uri_get_port(base), path.c_str(),
                            encodedQuery && *encodedQuery ? encodedQuery : nullptr, nullptr);
  g_uri_unref(base);
  std::string result(joined);
  g_free(joined);
  return result;
}

void APIProxy::start(WebKitURISchemeRequest* request, const std::string& encodedPath) {
  auto bearer = token ? token() : std::nullopt;
  if (!bearer) {
    GBytes* body = g_bytes_new_static(kSignIn.data(), kSignIn.size());
    replyWhole(request, 401, "application/json", body, false);
    g_bytes_unref(body);
    return;
  }
  if (!mayCarryToken(server_)) {
    diag("proxy: refusing to send the token to " + server_);
    return replyNotFound(request);
  }

  // The query exactly as the page encoded it.
  GUri* page =
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  auto address = target(server_, encodedPath, page ? g_uri_get_query(page) : nullptr);
  if (page) g_uri_unref(page);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessage* message =
      address ? soup_message_new(method && *method ? method : "GET", address->c_str()) : nullptr;
  if (!message) return replyNotFound(request);

  soup_message_set_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  auto* out = soup_message_get_request_headers(message);
  auto* in = webkit_uri_scheme_request_get_http_headers(request);
  for (const char* name : {"Content-Type", "Accept"}) {
    if (const char* value = in ? soup_message_headers_get_one(in, name) : nullptr) {
      soup_message_headers_replace(out, name, value);
    }
  }
  soup_message_headers_replace(out, "Authorization", ("Bearer " + *bearer).c_str());

  auto* forward = new Forward(request, session(), message);
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  Forward::begin(forward, body.get());
}

}  // namespace tvn
