#include <gtest/gtest.h>

#include <libsoup/soup.h>
#include <map>
#include <string>
#include <vector>

#include "account/account.h"
#include "wait.h"

namespace tvn {
namespace {

using testing::finish;

// A small service on 127.0.0.1: "…/echo…" answers with what it was sent, "…/status/<case>"
// with canned failures, "…/redirect" points at the echo under another host name.
class LocalService {
 public:
  LocalService() {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, &LocalService::handle, this, nullptr);
    GError* error = nullptr;
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    if (error) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
    GSList* uris = soup_server_get_uris(server_);
    if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~LocalService() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  std::string url(const char* host = "127.0.0.1") const {
    return std::string("http://") + host + ":" + std::to_string(port_);
  }
  int echoes() const { return echoes_; }

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<LocalService*>(data);
    GUri* uri = soup_server_message_get_uri(message);
    std::string path = g_uri_get_path(uri);
    if (path.find("/echo") != std::string::npos) {
      ++self->echoes_;
      return self->echo(message, uri);
    }
    if (path.find("/redirect") != std::string::npos) {
      soup_server_message_set_redirect(message, 302,
                                       (self->url("localhost") + "/api/v1/echo").c_str());
      return;
    }
    static const std::map<std::string, std::pair<int, std::string>> canned = {
        {"404-coded", {404, R"({"error":{"code":"not_found"}})"}},
        {"500-text", {500, "oops, not json"}},
        {"409-flat", {409, R"({"error":"conflict"})"}},
        {"401-number", {401, R"({"error":{"code":123}})"}},
        {"200-empty", {200, ""}},
        {"200-array", {200, "[1,2]"}},
    };
    auto name = path.substr(path.rfind('/') + 1);
    auto found = canned.find(name);
    int status = found == canned.end() ? 404 : found->second.first;
    std::string body = found == canned.end() ? "" : found->second.second;
    soup_server_message_set_status(message, status, nullptr);
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, body.data(),
                                     body.size());
  }

  void echo(SoupServerMessage* message, GUri* uri) {
    auto* headers = soup_server_message_get_request_headers(message);
    auto header = [&](const char* name) -> Json {
      const char* value = soup_message_headers_get_one(headers, name);
      return value ? Json(value) : Json(nullptr);
    };
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
    const char* query = g_uri_get_query(uri);
    Json reply = {{"method", soup_server_message_get_method(message)},
                  {"path", g_uri_get_path(uri)},
                  {"query", query ? Json(query) : Json(nullptr)},
                  {"body", std::string(bytes ? bytes : "", size)},
                  {"authorization", header("Authorization")},
                  {"accept", header("Accept")},
                  {"contentType", header("Content-Type")}};
    g_bytes_unref(body);
    std::string text = reply.dump();
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, text.data(),
                                     text.size());
  }

  SoupServer* server_ = nullptr;
  int port_ = 0;
  int echoes_ = 0;
};

class AccountRequest : public ::testing::Test {
 protected:
  void SetUp() override { Account::useServer(service.url()); }

  LocalService service;
};

TEST_F(AccountRequest, SendsMethodPathQueryHeadersAndBody) {
  struct Case {
    const char* method;
    std::string path;
    std::optional<Json> body;
    std::optional<std::string> token;
    Json expected;  // the fields of the echo that must match
  };
  const std::vector<Case> cases = {
      {"GET",
       "/echo",
       std::nullopt,
       std::nullopt,
       {{"method", "GET"},
        {"path", "/api/v1/echo"},
        {"query", nullptr},
        {"authorization", nullptr},
        {"contentType", nullptr},
        {"accept", "application/json"},
        {"body", ""}}},
      // the query goes as given (already encoded), only what may not stand in a URL is escaped
      {"GET",
       "/echo?cursor=12%2B3&x=a b",
       std::nullopt,
       std::nullopt,
       {{"path", "/api/v1/echo"}, {"query", "cursor=12%2B3&x=a%20b"}}},
      {"GET", "/echo?", std::nullopt, std::nullopt, {{"query", nullptr}}},
      // (the service decodes the path it shows)
      {"PATCH",
       "/echo/" + Account::segment("a/b c"),
       Json{{"a", 1}, {"b", "é"}},
       "tok-1",
       {{"method", "PATCH"},
        {"path", "/api/v1/echo/a/b c"},
        {"body", R"({"a":1,"b":"é"})"},
        {"contentType", "application/json"},
        {"authorization", "Bearer tok-1"}}},
      {"DELETE",
       "/echo",
       std::nullopt,
       "tok-2",
       {{"method", "DELETE"}, {"authorization", "Bearer tok-2"}, {"contentType", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    auto reply = finish(Account::request(c.method, c.path, c.body, c.token));
    ASSERT_FALSE(reply.error) << reply.error->code;
    for (const auto& [key, value] : c.expected.items())
      EXPECT_EQ((*reply.value)[key], value) << key;
  }
}

TEST_F(AccountRequest, KeepsAPathOfTheServersOwnInFront) {
  for (const char* suffix : {"/base", "/base/"}) {
    Account::useServer(service.url() + suffix);
    auto reply = finish(Account::request("GET", "/echo?q=1"));
    ASSERT_TRUE(reply.value);
    EXPECT_EQ((*reply.value)["path"], "/base/api/v1/echo");
    EXPECT_EQ((*reply.value)["query"], "q=1");
  }
}

TEST_F(AccountRequest, MapsRepliesToResultsAndErrors) {
  struct Case {
    const char* path;
    std::int64_t status;  // 0: success expected
    const char* code;
  };
  const Case cases[] = {
      {"/status/404-coded", 404, "not_found"},
      {"/status/500-text", 500, "http_500"},
      {"/status/409-flat", 409, "http_409"},
      {"/status/401-number", 401, "http_401"},
      {"/status/200-empty", 0, ""},
      {"/status/200-array", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto reply = finish(Account::request("GET", c.path));
    if (c.status == 0) {
      ASSERT_TRUE(reply.value);
      EXPECT_EQ(*reply.value, Json::object());
    } else {
      ASSERT_TRUE(reply.error);
      EXPECT_EQ(reply.error->status, c.status);
      EXPECT_EQ(reply.error->code, c.code);
    }
  }
}

TEST_F(AccountRequest, DoesNotFollowRedirects) {
  auto reply = finish(Account::request("GET", "/redirect", std::nullopt, "secret"));
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->status, 302);
  EXPECT_EQ(reply.error->code, "http_302");
  EXPECT_EQ(service.echoes(), 0);  // the token never reached the other host name
}

TEST_F(AccountRequest, SendsATokenOnlyOverHttpsOrToThisMachine) {
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  struct Case {
    std::string server;
    std::optional<std::string> token;
    const char* code;  // nullptr: the echo answers
  };
  const std::vector<Case> cases = {
      {"http://example.com", "t", "insecure"},
      {"http://10.0.0.1:8080", "t", "insecure"},
      {"ftp://127.0.0.1", "t", "insecure"},
      {"http://example.com:1", std::nullopt, "offline"},  // no token: sent (and fails)
      {"https://127.0.0.1:1", "t", "offline"},            // https: sent
      {"http://[::1]:1", "t", "offline"},                 // loopback: sent
      {service.url("localhost"), "t", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    Account::useServer(c.server);
    auto reply = finish(Account::request("GET", "/echo", std::nullopt, c.token));
    if (!c.code) {
      ASSERT_TRUE(reply.value);
      EXPECT_EQ((*reply.value)["authorization"], "Bearer t");
      continue;
    }
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->status, 0);
    EXPECT_EQ(reply.error->code, c.code);
  }
  setDiagSink(previous);
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front(),
            "[tvn] account: refusing to send the token to example.com without https");
}

TEST_F(AccountRequest, ABodyThatIsNotJsonTextFailsBeforeAnythingIsSent) {
  bool threw = false;
  Json body = {{"bad", std::string("\xff")}};
  auto waiter = [](Json sent, bool& flag) -> Task<void> {
    try {
      co_await Account::request("POST", "/echo", std::move(sent));
    } catch (const Json::type_error&) {
      flag = true;
    }
  }(body, threw);
  EXPECT_TRUE(threw);
  EXPECT_EQ(service.echoes(), 0);
}

TEST(AccountSegment, EncodesOneSegment) {
  EXPECT_EQ(Account::segment("aB3xYz9kLmNp"), "aB3xYz9kLmNp");
  EXPECT_EQ(Account::segment("a/b c?d%#é"), "a%2Fb%20c%3Fd%25%23%C3%A9");
}

}  // namespace
}  // namespace tvn
