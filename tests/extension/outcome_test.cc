// "outcome" through the built host against the stand-in service: the report of a real
// suggestion, the request it makes, and every way it fails, which all read {"ok": false}.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace tvn::testing {
namespace {

using nlohmann::json;

const json kAccepted = {{"ok", true}};
const json kFailed = {{"ok", false}};

class OutcomeTest : public HostTest {
 protected:
  void SetUp() override { signIn(); }

  // Both values are json rather than typed, so that a test can send a wrong type unchanged.
  json outcome(const json& event, const json& verdict) const {
    return send({{"type", "outcome"}, {"event", event}, {"outcome", verdict}});
  }
};

TEST_F(OutcomeTest, AnAcceptedSuggestionIsReported) {
  // A real edit comes first, because the report needs an event id that the service knows.
  json edit = send({{"type", "edit"}, {"action", "fix"}, {"text", "hello"}});
  ASSERT_EQ(edit["ok"], true) << edit;
  // The reply holds the id as a number, but keys of a JSON object are strings: event 7 is found
  // under "7".
  const std::string event = std::to_string(edit["event"].get<int64_t>());
  EXPECT_EQ(outcome(edit["event"], "accepted"), kAccepted);
  EXPECT_EQ(service().control("GET", "state")["events"][event]["outcome"], "accepted");
}

TEST_F(OutcomeTest, TheReportCarriesTheTokenAndTheVerdictOnly) {
  // The stand-in knows no event 42, so it refuses the report; the request is what counts.
  EXPECT_EQ(outcome(42, "retried"), kFailed);
  auto requests = requestsTo("/api/v1/ai/events/42");
  // Exactly one entry also shows that the refused report was not sent again.
  ASSERT_EQ(requests.size(), 1u);
  json request = requests[0];
  EXPECT_EQ(request["method"], "POST");
  EXPECT_EQ(json::parse(request["body"].get<std::string>()), (json{{"outcome", "retried"}}));
  EXPECT_EQ(request["headers"]["authorization"], "Bearer " + token());
  EXPECT_EQ(request["headers"]["content-type"], "application/json");
  EXPECT_EQ(request["headers"]["x-tvn-surface"], "safari");
  EXPECT_FALSE(request["headers"].contains("accept"));
  EXPECT_FALSE(request["headers"].contains("accept-language"));
}

TEST_F(OutcomeTest, AMalformedReportIsRefusedWithoutARequest) {
  // The first six pairs spoil the event and the last four the verdict, so each failure has one
  // cause.
  const std::vector<std::pair<json, json>> cases = {
      {0, "accepted"},    {-3, "accepted"},
      {"42", "accepted"}, {nullptr, "accepted"},
      {1.5, "accepted"},  {true, "accepted"},
      {1, "Accepted"},    {1, "ignored"},
      {1, nullptr},       {1, 1},
  };
  for (const auto& [event, verdict] : cases) {
    SCOPED_TRACE(event.dump() + " " + verdict.dump());
    EXPECT_EQ(outcome(event, verdict), kFailed);
  }
  EXPECT_EQ(send({{"type", "outcome"}, {"outcome", "accepted"}}), kFailed);
  EXPECT_EQ(send({{"type", "outcome"}, {"event", 1}}), kFailed);
  const json log = service().control("GET", "requests");
  // A refusal by the service would read {"ok": false} too, so only the log can show that nothing
  // was sent. Matching the prefix catches a report for whatever id.
  for (const auto& request : log["requests"]) {
    EXPECT_FALSE(request["path"].get<std::string>().starts_with("/api/v1/ai/events/"))
        << request["path"];
  }
}

TEST_F(OutcomeTest, OnlyStatus200CountsAsAccepted) {
  struct Case {
    const char* what;
    json answer;
  };
  // The "created" answer carries {"ok":true} and must still fail, since the body does not decide.
  const std::vector<Case> cases = {
      {"no content", {{"status", 204}, {"type", "text/plain"}}},
      {"created", {{"status", 201}, {"type", "application/json"}, {"text", "{\"ok\":true}"}}},
      {"refused", {{"status", 422}, {"code", "invalid"}}},
      {"signed out", {{"status", 401}, {"code", "unauthenticated"}}},
      {"a redirect", {{"status", 308}, {"headers", {{"Location", service().url() + "/x"}}}}},
      {"a lost connection", {{"drop", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json rule = c.answer;
    rule["path"] = "/api/v1/ai/events/5";
    // The rule must be set before the report it is meant to answer.
    service().control("POST", "fail", rule);
    EXPECT_EQ(outcome(5, "rejected"), kFailed);
  }
  service().control("POST", "fail",
                    {{"path", "/api/v1/ai/events/5"},
                     {"status", 200},
                     {"type", "text/plain"},
                     {"text", "not looked at"}});
  // Status 200 is enough even with a plain-text body that is not JSON.
  EXPECT_EQ(outcome(5, "rejected"), kAccepted);
}

}  // namespace
}  // namespace tvn::testing
