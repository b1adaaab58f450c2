// Requests against the stand-in service program, as the application makes them.
#include <gtest/gtest.h>

#include <libsoup/soup.h>
#include <string>
#include <vector>

#include "../common/stand_in_service.h"
#include "account/account.h"
#include "../common/wait.h"

namespace tvn {
namespace {

using testing::finish;

// Each test gets its own service, since googletest builds a new fixture object per test. The
// server address is held by Account itself, so SetUp points it back at this service after a test
// that changed it.
class AccountRequest : public ::testing::Test {
 protected:
  void SetUp() override { Account::useServer(service.url()); }

  // Reaches the same service under another host name, which lets a test vary the host that the
  // token and redirect rules see.
  std::string serviceOn(const char* host) const {
    return "http://" + std::string(host) + ":" + std::to_string(service.port());
  }
  // Tests that expect 0 entries here rely on the service leaving control calls out of the list.
  Json requestsSeen() const { return service.control("GET", "requests")["requests"]; }

  testing::StandInService service;
};

// The echo route answers with the request as it arrived, so the checks see what was really sent.
// Only the fields named in expected are compared; a header that must be absent is listed as an
// empty string.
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
        {"query", ""},
        {"authorization", ""},
        {"content_type", ""},
        {"accept", "application/json"},
        {"body", ""}}},
      // the query goes as given (already encoded); only what may not stand in a URL is escaped
      {"GET",
       "/echo?cursor=12%2B3&x=a b",
       std::nullopt,
       std::nullopt,
       {{"path", "/api/v1/echo"}, {"query", "cursor=12%2B3&x=a%20b"}}},
      {"GET", "/echo?", std::nullopt, std::nullopt, {{"query", ""}}},
      {"PATCH",
       "/echo",
       Json{{"a", 1}, {"b", "é"}},
       "tok-1",
       {{"method", "PATCH"},
        {"body", R"({"a":1,"b":"é"})"},
        {"content_type", "application/json"},
        {"authorization", "Bearer tok-1"}}},
      {"DELETE",
       "/echo",
       std::nullopt,
       "tok-2",
       {{"method", "DELETE"}, {"authorization", "Bearer tok-2"}, {"content_type", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    auto reply = finish(Account::request(c.method, c.path, c.body, c.token));
    // Has to be an ASSERT: the loop below dereferences reply.value, which a failed request does
    // not have.
    ASSERT_FALSE(reply.error) << reply.error->code;
    for (const auto& [key, value] : c.expected.items()) {
      EXPECT_EQ((*reply.value)[key], value) << key;
    }
  }
}

TEST_F(AccountRequest, KeepsAPathOfTheServersOwnInFront) {
  // With or without the closing slash, the base must join to the same path, with no doubled slash
  // before api.
  for (const char* suffix : {"/base", "/base/"}) {
    Account::useServer(service.url() + suffix);
    auto reply = finish(Account::request("GET", "/me/usage?q=1"));
    ASSERT_TRUE(reply.error);  // the service has nothing there
    // The reply is an error, so the path is read from the service's own list. Its last entry
    // belongs to this round of the loop.
    Json last = requestsSeen().back();
    EXPECT_EQ(last["path"], "/base/api/v1/me/usage");
    EXPECT_EQ(last["query"], "q=1");
  }
}

TEST_F(AccountRequest, AGrantedTokenIsAcceptedAndAMissingOneRefusedWithTheServicesCode) {
  auto grant = service.issueToken();
  auto usage = finish(Account::request("GET", "/me/usage", std::nullopt, grant.token));
  ASSERT_TRUE(usage.value) << usage.error->code;
  EXPECT_TRUE(usage.value->is_object());

  // With no token passed, the request must go out without one, and the code in the error must be
  // the one the service put in its reply.
  auto refused = finish(Account::request("GET", "/me/usage"));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->status, 401);
  EXPECT_EQ(refused.error->code, "unauthenticated");
}

// An error's code comes from the reply only if it is a string inside an error object. Otherwise it
// is "http_" and the status: {"error":"conflict"} with 409 gives http_409, and a numeric code of
// 123 with 401 gives http_401. A 200 whose body is an array or not JSON still succeeds, with an
// empty object as its value.
TEST_F(AccountRequest, MapsRepliesToResultsAndErrors) {
  struct Case {
    Json failure;         // what the service is told to answer
    std::int64_t status;  // 0 with a code: no reply; 0 without: success
    const char* code;
  };
  const std::vector<Case> cases = {
      {{{"status", 404}, {"code", "not_found"}}, 404, "not_found"},
      {{{"status", 500}, {"text", "oops, not json"}}, 500, "http_500"},
      {{{"status", 409}, {"text", R"({"error":"conflict"})"}, {"type", "application/json"}},
       409,
       "http_409"},
      {{{"status", 401}, {"text", R"({"error":{"code":123}})"}, {"type", "application/json"}},
       401,
       "http_401"},
      {{{"status", 200}, {"text", "[1,2]"}, {"type", "application/json"}}, 0, nullptr},
      {{{"status", 200}, {"text", "not json"}}, 0, nullptr},
      // (libsoup tries once more on a fresh connection when a kept-alive one drops)
      {{{"drop", true}, {"count", 2}}, 0, "offline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure.dump());
    Json failure = c.failure;
    // Ties the failure to the echo path, the one requested next. It is set up anew for each case.
    failure["path"] = "/api/v1/echo";
    service.control("POST", "fail", failure);
    auto reply = finish(Account::request("GET", "/echo"));
    if (!c.code) {
      ASSERT_TRUE(reply.value);
      EXPECT_EQ(*reply.value, Json::object());
      continue;
    }
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->status, c.status);
    EXPECT_EQ(reply.error->code, c.code);
  }
}

// Answers every request with a redirect to the given address.
class Redirector {
 public:
  // Port 0 lets the system choose a free port, which is then read back from the server's own
  // address list.
  explicit Redirector(std::string target) : target_(std::move(target)) {
    server_ = soup_server_new(nullptr, nullptr);
    // A null path makes the handler answer for all paths. It receives this as a bare pointer, so
    // the object must not be copied or moved while the server runs.
    soup_server_add_handler(server_, nullptr, &Redirector::handle, this, nullptr);
    GError* error = nullptr;
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    if (error) {
      // Fatal assertions return from the function and cannot be used in a constructor, so the
      // failure is only recorded and the port stays 0.
      ADD_FAILURE() << error->message;
      g_error_free(error);
    }
    GSList* uris = soup_server_get_uris(server_);
    if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the addresses in it, so both are freed.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~Redirector() {
    // Closes the listening socket and its connections before the last reference is dropped.
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                     gpointer data) {
    soup_server_message_set_redirect(message, 302, static_cast<Redirector*>(data)->target_.c_str());
  }

  std::string target_;
  SoupServer* server_ = nullptr;
  int port_ = 0;
};

TEST_F(AccountRequest, DoesNotFollowRedirects) {
  Redirector redirector(serviceOn("localhost") + "/api/v1/echo");
  Account::useServer(redirector.url());
  auto reply = finish(Account::request("GET", "/me/usage", std::nullopt, "secret"));
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->status, 302);
  EXPECT_EQ(reply.error->code, "http_302");
  EXPECT_EQ(requestsSeen().size(), 0u);  // the token never reached the other host
}

TEST_F(AccountRequest, SendsATokenOnlyOverHttpsOrToThisMachine) {
  std::vector<std::string> lines;
  // Collects the log lines so that the refusals can be counted. The sink refers to the local
  // vector, so the previous one is put back after the loop.
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  struct Case {
    std::string server;
    std::optional<std::string> token;
    const char* code;  // nullptr: the echo answers
  };
  // "insecure" means refused before sending, while "offline" means the token rule let the request
  // through and the connection then failed. Port 1 is used because nothing is expected to listen
  // there. The case without a token shows that plain http as such is allowed.
  const std::vector<Case> cases = {
      {"http://example.com", "t", "insecure"},
      {"http://10.0.0.1:8080", "t", "insecure"},
      {"ftp://127.0.0.1", "t", "insecure"},
      {"http://example.com:1", std::nullopt, "offline"},  // no token: sent (and fails)
      {"https://127.0.0.1:1", "t", "offline"},            // https: sent
      {"http://[::1]:1", "t", "offline"},                 // loopback: sent
      {serviceOn("localhost"), "t", nullptr},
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
    // Both outcomes carry status 0, since no reply came back; only the code tells them apart.
    EXPECT_EQ(reply.error->status, 0);
    EXPECT_EQ(reply.error->code, c.code);
  }
  setDiagSink(previous);
  // One line for each of the three refused cases; the connections that merely failed must add
  // none.
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front(),
            "[tvn] account: refusing to send the token to example.com without https");
}

TEST_F(AccountRequest, ABodyThatIsNotJsonTextFailsBeforeAnythingIsSent) {
  bool threw = false;
  // A lone 0xff byte is not valid UTF-8, so turning this value into JSON text throws a type_error.
  Json body = {{"bad", std::string("\xff")}};
  // The body and the flag are parameters rather than captures. A coroutine's frame keeps its
  // parameters, while captures live in the lambda object, a temporary that is gone after this
  // statement.
  auto waiter = [](Json sent, bool& flag) -> Task<void> {
    try {
      co_await Account::request("POST", "/echo", std::move(sent));
    } catch (const Json::type_error&) {
      flag = true;
    }
  }(body, threw);
  // Checked without turning the main loop, so the error must surface while the request is being
  // started.
  EXPECT_TRUE(threw);
  EXPECT_EQ(requestsSeen().size(), 0u);
}

TEST_F(AccountRequest, AWalkingUidStaysOneSegmentOfTheDraftsPath) {
  // A uid that is not one must not turn DELETE /docs/<uid> into a request for another path.
  for (const char* uid : {"..", "."}) {
    SCOPED_TRACE(uid);
    auto reply = finish(Account::request("DELETE", "/docs/" + Account::segment(uid) + "?forever=1",
                                         std::nullopt, "t"));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->status, 404);
    Json last = requestsSeen().back();
    EXPECT_EQ(last["method"], "DELETE");
    // Had the dots been resolved on the way, ".." would have cut the path back to /api/v1/ and the
    // prefix would be missing.
    EXPECT_TRUE(last["path"].get<std::string>().starts_with("/api/v1/docs/")) << last["path"];
  }
}

TEST(AccountSegment, EncodesOneSegment) {
  EXPECT_EQ(Account::segment("aB3xYz9kLmNp"), "aB3xYz9kLmNp");
  // Each byte outside the permitted set is escaped on its own, so é, two bytes in UTF-8, becomes
  // %C3%A9.
  EXPECT_EQ(Account::segment("a/b c?d%#é"), "a%2Fb%20c%3Fd%25%23%C3%A9");
  // A plain %2E may be turned back into a dot and resolved by URL handling. Escaping the percent
  // sign as well, as %25, keeps the segment an ordinary name.
  EXPECT_EQ(Account::segment(".."), "%252E%252E");
}

}  // namespace
}  // namespace tvn
