// The HTTP client's rules, apart from any request: where a token may go, the address a path
// is sent to, the path segments it encodes, and how failures read.
#include "account/service_client.h"

#include <gtest/gtest.h>

#include <chrono>

#include "../common/stand_in_service.h"
#include "../common/token_addresses.h"
#include "../common/wait.h"

namespace tvn {
namespace {

TEST(ServiceClient, TheTokenOnlyTravelsOverHttpsOrToTheLoopback) {
  // The table also lists servers that may not carry a token, so both answers are checked. The
  // address goes into the message because the loop continues after a failure.
  for (const auto& [server, mayCarry] : testing::tokenAddresses()) {
    EXPECT_EQ(ServiceClient::mayCarryToken(server), mayCarry) << server;
  }
}

TEST(ServiceClient, TargetKeepsTheServerPathAndTheQueryAsEncoded) {
  // The base ends in a slash and the path starts with one, yet only one remains. The query must
  // pass through untouched: decoding %2F and not encoding it again would put a bare slash into z.
  EXPECT_EQ(ServiceClient::target("https://s.example/base/", "/api/v1/docs/x", "y=1%20&z=%2F"),
            "https://s.example/base/api/v1/docs/x?y=1%20&z=%2F");
  EXPECT_EQ(ServiceClient::target("http://127.0.0.1:8080", "/api/v1/me", nullptr),
            "http://127.0.0.1:8080/api/v1/me");
  // An empty query counts as no query, so no lone question mark is appended.
  EXPECT_EQ(ServiceClient::target("http://127.0.0.1:8080", "/api/v1/me", ""),
            "http://127.0.0.1:8080/api/v1/me");
  EXPECT_EQ(ServiceClient::target("no server", "/api/v1/me", nullptr), std::nullopt);
}

TEST(ServiceClient, SegmentsCannotWalk) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  // A dot needs no encoding by itself, but URL parsers resolve "." and "..", and many treat "%2E"
  // the same way. The percent sign is therefore encoded too: "." becomes "%2E" and then "%252E".
  // Only segments that are exactly one or two dots need this; in "../x" the encoded slash already
  // makes it one ordinary segment.
  for (auto c : {Case{".", "%252E"}, Case{"..", "%252E%252E"}, Case{"...", "..."}, Case{".a", ".a"},
                 Case{"a..", "a.."}, Case{"../x", "..%2Fx"}, Case{"", ""}}) {
    EXPECT_EQ(ServiceClient::segment(c.text), c.encoded) << c.text;
  }
}

TEST(ServiceClient, RefusesATokenForAServiceItMayNotGoTo) {
  ServiceClient client("http://service.example", "test");
  try {
    // The refusal comes while the message is being built, before any request exists to send. The
    // next line is reached only if nothing was thrown.
    client.message("GET", "/api/v1/me", nullptr, std::string("t"));
    ADD_FAILURE() << "the token would have gone out";
  } catch (const APIError& e) {
    // Status 0 marks a failure that has no HTTP reply behind it, as with the offline and cancelled
    // errors below.
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.code, "insecure");
  }
  // Without a token the same service is fine, and nothing carries an Authorization header.
  auto message = client.message("GET", "/api/v1/me", nullptr, std::nullopt);
  ASSERT_TRUE(message);
  EXPECT_EQ(soup_message_headers_get_one(soup_message_get_request_headers(message.get()),
                                         "Authorization"),
            nullptr);
  // With this flag libsoup hands a redirect back as the reply instead of following it to another
  // address.
  EXPECT_TRUE(soup_message_get_flags(message.get()) & SOUP_MESSAGE_NO_REDIRECT);
}

TEST(ServiceClient, MapsFailuresToOneSetOfCodes) {
  // The test owns both errors and frees them itself. ServiceClient::failure only reads them, which
  // is why the same one can be passed twice.
  GError* cancelled = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "cancelled");
  GError* refused = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "refused");
  EXPECT_EQ(ServiceClient::failure(cancelled).code, "cancelled");
  EXPECT_EQ(ServiceClient::failure(refused).code, "offline");
  EXPECT_EQ(ServiceClient::failure(refused).status, 0);
  g_error_free(cancelled);
  g_error_free(refused);

  using Json = nlohmann::json;
  // The service's own code is used only when "error" is an object with a text "code". A plain
  // string or a numeric code falls back to "http_" and the status, as in http_409 and http_401.
  EXPECT_EQ(ServiceClient::failure(404, Json{{"error", {{"code", "not_found"}}}}).code,
            "not_found");
  EXPECT_EQ(ServiceClient::failure(409, Json{{"error", "conflict"}}).code, "http_409");
  EXPECT_EQ(ServiceClient::failure(401, Json{{"error", {{"code", 123}}}}).code, "http_401");
  EXPECT_EQ(ServiceClient::failure(500, Json::object()).status, 500);
}

TEST(ServiceClient, AReplyLaterThanTheDeadlineFailsAsOffline) {
  testing::StandInService service;
  ServiceClient client(service.url(), "test");
  // The reply is held back for 600 seconds against a deadline of one, so a slow test machine
  // cannot let it arrive in time.
  auto slow = client.message("GET", "/api/v1/echo", "delay_ms=600000", std::nullopt);
  auto late = testing::finish(ServiceClient::fetch(std::move(slow), std::chrono::seconds(1)));
  ASSERT_TRUE(late.error);
  EXPECT_EQ(late.error->status, 0);
  EXPECT_EQ(late.error->code, "offline");

  // The same session answers the next request at once: the deadline ended only its own.
  auto quick = client.message("GET", "/api/v1/echo", nullptr, std::nullopt);
  // The longer limit leaves room for a busy machine; the point is only that the session still
  // works.
  auto reply = testing::finish(ServiceClient::fetch(std::move(quick), std::chrono::seconds(30)));
  ASSERT_TRUE(reply.value);
  EXPECT_EQ(reply.value->status, 200);
}

}  // namespace
}  // namespace tvn
