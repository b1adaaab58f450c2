#include "editor/api_proxy.h"

#include <memory>
#include <string_view>
#include <utility>

#include <libsoup/soup.h>

#include "base/diag.h"
#include "base/gobject_ptr.h"
#include "editor/proxy_body_stream.h"
#include "editor/scheme_reply.h"

namespace tvn {
namespace {

constexpr std::string_view kSignIn = R"({"error":{"code":"unauthenticated","message":"Sign in"}})";
constexpr std::string_view kEditorHost = "editor";

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// One forwarded request, from the page's request to the service's answer. WebKit owns the
// scheme request; it is watched, not held, so that the page dropping the request (which
// frees it) cancels the forwarding at once.
class Forward {
 public:
  Forward(WebKitURISchemeRequest* request, GObjectPtr<SoupMessage> message, std::uint64_t limit,
          ProxyBodyStream::Pace pace)
      : request_(request), message_(std::move(message)), limit_(limit), pace_(std::move(pace)) {
    g_object_weak_ref(G_OBJECT(request_), &Forward::dropped, this);
  }

  ~Forward() { forget(); }

  // Reads the page's body without blocking, then sends; the forward frees itself at the end.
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
    ServiceClient::open(message_.get(), cancellable_.get(),
                        [self = this](GObjectPtr<GInputStream> stream, GError* error) {
                          std::unique_ptr<Forward> owned(self);
                          if (!stream) return owned->fail(error);
                          if (!owned->request_) return;  // no longer wanted; the stream closes
                          owned->pass(std::move(stream));
                        });
  }

  // Hands the service's answer to WebKit, which reads it piece by piece as it arrives.
  void pass(GObjectPtr<GInputStream> stream) {
    auto* message = message_.get();
    auto status = soup_message_get_status(message);
    const char* type =
        soup_message_headers_get_one(soup_message_get_response_headers(message), "Content-Type");
    auto body = ProxyBodyStream::over(std::move(stream), limit_, pace_);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(body.get(), -1));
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
  GObjectPtr<SoupMessage> message_;
  std::uint64_t limit_;
  ProxyBodyStream::Pace pace_;
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  GObjectPtr<GOutputStream> body_;
};

}  // namespace

APIProxy::APIProxy(std::string server, std::uint64_t bodyLimit)
    : client_(std::move(server), "proxy"), bodyLimit_(bodyLimit) {}

void APIProxy::start(WebKitURISchemeRequest* request, const std::string& encodedPath) {
  auto bearer = token ? token() : std::nullopt;
  if (!bearer) {
    GBytes* body = g_bytes_new_static(kSignIn.data(), kSignIn.size());
    replyWhole(request, 401, "application/json", body, false);
    g_bytes_unref(body);
    return;
  }

  // Another host of the scheme, or a raw backslash that a server may take for a separator,
  // is refused as the encoded forms are: only the editor's own paths carry the token.
  std::unique_ptr<GUri, UriUnref> page(
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  const char* host = page ? g_uri_get_host(page.get()) : nullptr;
  if (!host || host != kEditorHost || encodedPath.find('\\') != std::string::npos) {
    return replyNotFound(request);
  }

  const char* method = webkit_uri_scheme_request_get_http_method(request);
  GObjectPtr<SoupMessage> message;
  try {
    // The query exactly as the page encoded it.
    message = client_.message(method && *method ? method : "GET", encodedPath,
                              g_uri_get_query(page.get()), bearer);
  } catch (const APIError&) {
    return replyNotFound(request);
  }

  auto* out = soup_message_get_request_headers(message.get());
  auto* in = webkit_uri_scheme_request_get_http_headers(request);
  for (const char* name : {"Content-Type", "Accept"}) {
    if (const char* value = in ? soup_message_headers_get_one(in, name) : nullptr) {
      soup_message_headers_replace(out, name, value);
    }
  }

  auto* forward = new Forward(request, std::move(message), bodyLimit_, pace);
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  Forward::begin(forward, body.get());
}

}  // namespace tvn
