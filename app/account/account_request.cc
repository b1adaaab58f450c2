// The one authenticated JSON request to the service, over the shared libsoup session.
// A bearer token never leaves this machine except over https, and never follows a redirect.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <libsoup/soup.h>

#include "account/account.h"
#include "base/diag.h"

namespace tvn {
namespace {

constexpr unsigned kTimeoutSeconds = 30;

// What a path and a query may hold unescaped besides the unreserved characters. "%" stays so
// that what the caller already encoded is sent as given.
constexpr const char* kPathKeeps = "!$&'()*+,;=:@/%";
constexpr const char* kQueryKeeps = "!$&'()*+,;=:@/?%";

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using MessagePtr = std::unique_ptr<SoupMessage, ObjectUnref>;

std::string escaped(const std::string& text, const char* keeps) {
  gchar* raw = g_uri_escape_string(text.c_str(), keeps, FALSE);
  std::string result = raw;
  g_free(raw);
  return result;
}

SoupSession* sharedSession() {
  static SoupSession* session = soup_session_new_with_options("timeout", kTimeoutSeconds, nullptr);
  return session;
}

// server() + "/api/v1" + path; a path of the server's own stays in front.
UriPtr serviceUri(const std::string& path, const std::string& query) {
  UriPtr base(g_uri_parse(Account::server().c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!base) return nullptr;
  std::string fullPath = g_uri_get_path(base.get());
  while (!fullPath.empty() && fullPath.back() == '/') fullPath.pop_back();
  fullPath += "/api/v1" + escaped(path, kPathKeeps);
  std::string encodedQuery = escaped(query, kQueryKeeps);
  return UriPtr(g_uri_build(G_URI_FLAGS_ENCODED, g_uri_get_scheme(base.get()),
                            g_uri_get_userinfo(base.get()), g_uri_get_host(base.get()),
                            g_uri_get_port(base.get()), fullPath.c_str(),
                            query.empty() ? nullptr : encodedQuery.c_str(), nullptr));
}

// https anywhere, plain http only to this machine.
bool mayCarryToken(GUri* uri) {
  const char* scheme = g_uri_get_scheme(uri);
  if (g_ascii_strcasecmp(scheme, "https") == 0) return true;
  if (g_ascii_strcasecmp(scheme, "http") != 0) return false;
  const char* host = g_uri_get_host(uri);
  if (!host) return false;
  if (g_ascii_strcasecmp(host, "localhost") == 0) return true;
  GInetAddress* address = g_inet_address_new_from_string(host);
  if (!address) return false;
  bool loopback = g_inet_address_get_is_loopback(address);
  g_object_unref(address);
  return loopback;
}

struct Outcome {
  std::string body;
  bool delivered = false;
  bool cancelled = false;
};

using Finish = std::function<void(GObject*, GAsyncResult*)>;

void finishSend(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Finish> finish(static_cast<Finish*>(data));
  (*finish)(source, result);
}

Task<Outcome> send(SoupMessage* message) {
  co_return co_await awaitCallback<Outcome>([message](auto done) {
    soup_session_send_and_read_async(
        sharedSession(), message, G_PRIORITY_DEFAULT, nullptr, finishSend,
        new Finish([done](GObject* source, GAsyncResult* result) {
          GError* error = nullptr;
          GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
          Outcome outcome;
          if (bytes) {
            gsize size = 0;
            auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            outcome.body.assign(data ? data : "", size);
            outcome.delivered = true;
            g_bytes_unref(bytes);
          }
          if (error) {
            outcome.cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_error_free(error);
          }
          done(std::move(outcome));
        }));
  });
}

}  // namespace

Task<Json> Account::request(std::string method, std::string path, std::optional<Json> body,
                            std::optional<std::string> token) {
  std::string query;
  if (auto mark = path.find('?'); mark != std::string::npos) {
    query = path.substr(mark + 1);
    path.resize(mark);
  }
  std::string bodyText = body ? body->dump() : std::string();  // may throw: nothing sent yet

  UriPtr uri = serviceUri(path, query);
  if (!uri) {
    diag("account: the service address is not a usable URL");
    throw APIError(0, "offline");
  }
  if (token && !mayCarryToken(uri.get())) {
    const char* host = g_uri_get_host(uri.get());
    diag(std::string("account: refusing to send the token to ") + (host ? host : "?") +
         " without https");
    throw APIError(0, "insecure");
  }

  MessagePtr message(soup_message_new_from_uri(method.c_str(), uri.get()));
  soup_message_set_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
  soup_message_headers_replace(headers, "Accept", "application/json");
  if (token) {
    soup_message_headers_replace(headers, "Authorization", ("Bearer " + *token).c_str());
  }
  if (body) {
    GBytes* bytes = g_bytes_new(bodyText.data(), bodyText.size());
    soup_message_set_request_body_from_bytes(message.get(), "application/json", bytes);
    g_bytes_unref(bytes);
  }

  Outcome outcome = co_await send(message.get());
  if (!outcome.delivered) throw APIError(0, outcome.cancelled ? "cancelled" : "offline");

  const auto status = static_cast<std::int64_t>(soup_message_get_status(message.get()));
  Json reply = Json::parse(outcome.body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) reply = Json::object();
  if (status < 200 || status > 299) {
    std::string code = "http_" + std::to_string(status);
    if (auto error = reply.find("error"); error != reply.end() && error->is_object()) {
      if (auto found = error->find("code"); found != error->end() && found->is_string()) {
        code = found->get<std::string>();
      }
    }
    throw APIError(status, std::move(code));
  }
  co_return reply;
}

std::string Account::segment(std::string_view text) {
  return escaped(std::string(text), nullptr);
}

}  // namespace tvn
