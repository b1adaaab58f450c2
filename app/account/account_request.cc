// The one authenticated JSON request to the service, through the application's HTTP client,
// which holds the rule for where the token may go.
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include <libsoup/soup.h>

#include "account/account.h"
#include "account/service_client.h"
#include "base/utf8.h"

namespace tvn {
namespace {

constexpr std::chrono::seconds kDeadline{30};

// What a path and a query may hold unescaped besides the unreserved characters. "%" stays so
// that what the caller already encoded is sent as given.
constexpr const char* kPathKeeps = "!$&'()*+,;=:@/%";
constexpr const char* kQueryKeeps = "!$&'()*+,;=:@/?%";

std::string escaped(const std::string& text, const char* keeps) {
  gchar* raw = g_uri_escape_string(text.c_str(), keeps, FALSE);
  std::string result = raw;
  g_free(raw);
  return result;
}

}  // namespace

Task<Json> Account::request(std::string method, std::string path, std::optional<Json> body,
                            std::optional<std::string> token, std::size_t limit) {
  std::string query;
  if (auto mark = path.find('?'); mark != std::string::npos) {
    query = escaped(path.substr(mark + 1), kQueryKeeps);
    path.resize(mark);
  }
  std::string bodyText = body ? body->dump() : std::string();  // may throw: nothing sent yet

  ServiceClient client(server(), "account");
  auto message =
      client.message(method, "/api/v1" + escaped(path, kPathKeeps), query.c_str(), token);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
  soup_message_headers_replace(headers, "Accept", "application/json");
  if (body) {
    GBytes* bytes = g_bytes_new(bodyText.data(), bodyText.size());
    soup_message_set_request_body_from_bytes(message.get(), "application/json", bytes);
    g_bytes_unref(bytes);
  }

  ServiceClient::Reply answer = co_await ServiceClient::fetch(std::move(message), kDeadline, limit);
  // Parsing a long reply takes a while, so it happens off the main loop; the text goes with it.
  // One stray byte in a title must not cost the whole reply (the parser refuses ill-formed
  // text) nor reach the views, so the text is made valid first, and so is an escape of half
  // a character.
  // The work and its task are named locals, not temporaries of the co_await expression: GCC 12
  // destroys such a lambda twice, which freed the reply's text twice.
  std::function<Json()> parse = [text = std::move(answer.body)]() mutable {
    Json parsed =
        Json::parse(withLoneSurrogateEscapesReplaced(validUtf8(std::move(text))), nullptr, false);
    return parsed.is_discarded() || !parsed.is_object() ? Json::object() : std::move(parsed);
  };
  Task<Json> parsing = inBackground<Json>(std::move(parse));
  Json reply = co_await parsing;
  if (answer.status < 200 || answer.status > 299) {
    throw ServiceClient::failure(answer.status, reply);
  }
  co_return reply;
}

std::string Account::segment(std::string_view text) {
  return ServiceClient::segment(text);
}

}  // namespace tvn
