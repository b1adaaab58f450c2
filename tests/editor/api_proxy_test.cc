#include "editor/api_proxy.h"

#include <gtest/gtest.h>

#include "../common/stand_in_service.h"
#include "../gui/gui_support.h"

namespace tvn {
namespace {

class ProxyToService : public ::testing::Test {
 protected:
  test::ShownEditor& editorWith(std::optional<std::string> token) {
    auto setup = test::fixtureSetup();
    // The address ends in a slash and the fetched paths begin with one, yet the service must see a
    // single slash, as in /api/v1/echo.
    setup.boot.server = service_.url() + "/";
    editor_ = std::make_unique<test::ShownEditor>(setup);
    editor_->token = [token] { return token; };
    EXPECT_TRUE(editor_->waitReady());
    return *editor_;
  }

  // A rejected fetch becomes {failed: ...}, and a page call without a result becomes an empty
  // Json, so the status check fails and prints the reason.
  Json fetch(const std::string& path, Json init = Json::object()) {
    return editor_
        ->eval(
            "fetch(p, i).then(async r => ({status: r.status, type: "
            "r.headers.get('content-type'), date: r.headers.get('date'), text: await "
            "r.text()})).catch(e => ({failed: String(e)}))",
            {{"p", path}, {"i", init}})
        .value_or(Json());
  }

  // Declared before the editor, so it is destroyed after it and still stands while the page
  // closes.
  testing::StandInService service_;
  std::unique_ptr<test::ShownEditor> editor_;
};

TEST_F(ProxyToService, ForwardsMethodQueryBodyAndStatusWithTheBearerToken) {
  editorWith("secret-token");
  auto seen = fetch(
      "/api/v1/echo?status=201&type=text/x-echo&q=a%20b%2Fc",
      {{"method", "PUT"},
       {"body", "the body"},
       {"headers", {{"Content-Type", "text/plain"}, {"Accept", "text/x-echo"}, {"X-No", "1"}}}});
  ASSERT_EQ(seen["status"], 201) << seen.dump();
  EXPECT_EQ(seen["type"], "text/x-echo");
  EXPECT_TRUE(seen["date"].is_null());  // only the content type is passed back
  auto echoed = Json::parse(seen["text"].get<std::string>());
  EXPECT_EQ(echoed["method"], "PUT");
  EXPECT_EQ(echoed["path"], "/api/v1/echo");
  // The escapes must arrive as sent: %2F decoded on the way would turn into a plain slash.
  EXPECT_EQ(echoed["query"], "status=201&type=text/x-echo&q=a%20b%2Fc");
  EXPECT_EQ(echoed["body"], "the body");
  EXPECT_EQ(echoed["authorization"], "Bearer secret-token");
  EXPECT_EQ(echoed["content_type"], "text/plain");
  EXPECT_EQ(echoed["accept"], "text/x-echo");
  auto logged = service_.control("GET", "requests")["requests"];
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_FALSE(logged[0]["headers"].contains("x-no"));
}

TEST_F(ProxyToService, ServiceErrorsPassThroughUnchanged) {
  editorWith(service_.issueToken().token);
  auto seen = fetch("/api/v1/docs/abcdefghijkm", {{"method", "GET"}});
  EXPECT_EQ(seen["status"], 404) << seen.dump();
  EXPECT_EQ(seen["type"], "application/json");
  EXPECT_EQ(Json::parse(seen["text"].get<std::string>())["error"]["code"], "not_found");
}

TEST_F(ProxyToService, WithoutATokenAnswersLocallyAndNothingLeaves) {
  editorWith(std::nullopt);
  auto seen = fetch("/api/v1/echo", {{"method", "POST"}, {"body", "x"}});
  EXPECT_EQ(seen["status"], 401) << seen.dump();
  EXPECT_EQ(seen["type"], "application/json");
  EXPECT_EQ(Json::parse(seen["text"].get<std::string>()),
            (Json{{"error", {{"code", "unauthenticated"}, {"message", "Sign in"}}}}));
  // The empty log proves that the 401 was made locally and not by the service.
  EXPECT_TRUE(service_.control("GET", "requests")["requests"].empty());
}

TEST_F(ProxyToService, LargeBodiesArriveWhole) {
  editorWith("secret-token");
  std::string big(200000, 'x');
  auto seen = fetch("/api/v1/echo", {{"method", "POST"}, {"body", big}});
  // The echo repeats the 200000 characters, so a failure prints just the first 200.
  ASSERT_EQ(seen["status"], 200) << seen.dump().substr(0, 200);
  EXPECT_EQ(Json::parse(seen["text"].get<std::string>())["body"].get<std::string>().size(),
            big.size());
}

}  // namespace
}  // namespace tvn
