// The stand-in web service as its clients see it: sign-in and tokens, the paged changes
// feed, the clock rule of PATCHes, permanent deletion, the AI edit stream, the echo
// endpoint and the forced failures that other tests rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../common/stand_in_service.h"

namespace tvn {
namespace {

using nlohmann::json;
using testing::HttpResult;
using testing::StandInService;

class ServiceTest : public ::testing::Test {
 protected:
  StandInService service;
  // Declared after `service`, because members are initialised in order and this one asks the
  // running service for a token.
  StandInService::Grant grant = service.issueToken();

  // A null body is sent as an empty one, not as the text "null". The fixture's token goes with
  // each request, so tests that need another token or none use service.request() directly.
  HttpResult call(const std::string& method, const std::string& path, const json& body = nullptr) {
    return service.request(method, path, body.is_null() ? "" : body.dump(), grant.token);
  }
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns something.
  json pull(int64_t cursor) {
    HttpResult page = call("GET", "/api/v1/sync/changes?cursor=" + std::to_string(cursor));
    EXPECT_EQ(page.status, 200) << page.body;
    return page.json();
  }
};

// Gives "" when the answer has no error object, so a comparison with an expected code fails with a
// readable difference instead of an exception.
std::string errorCode(const HttpResult& result) {
  json body = result.json();
  return body.is_object() && body.contains("error") ? body["error"].value("code", "") : "";
}

TEST_F(ServiceTest, BrowserSignInTradesItsOneTimeCodeForAWorkingToken) {
  // No token is sent: this is the page a browser opens before the device has one.
  HttpResult page = service.request("GET", "/app/auth?state=st4te");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.contentType.find("text/html"), std::string::npos);
  // The page holds a link back to the application that repeats the caller's state. The code is
  // whatever stands between this prefix and the closing quote of the link.
  const std::string prefix = "tavrin://auth?state=st4te&code=";
  auto at = page.body.find(prefix);
  ASSERT_NE(at, std::string::npos) << page.body;
  auto start = at + prefix.size();
  std::string code = page.body.substr(start, page.body.find('"', start) - start);

  json exchange = {{"code", code}, {"name", "Laptop"}, {"platform", "mac"}};
  HttpResult first = service.request("POST", "/api/v1/devices/exchange", exchange.dump());
  ASSERT_EQ(first.status, 200) << first.body;
  json account = first.json();
  std::string token = account["token"];
  EXPECT_FALSE(token.empty());
  EXPECT_GT(account["device"].get<int64_t>(), 0);
  EXPECT_EQ(account["user"]["id"], 1);
  EXPECT_TRUE(account["user"]["email"].is_string());
  // The token is tried on a real endpoint, since a non-empty string alone would not show that the
  // service accepts it.
  EXPECT_EQ(service.request("GET", "/api/v1/me/usage", "", token).status, 200);

  // The same body again: the first exchange used the code up.
  HttpResult again = service.request("POST", "/api/v1/devices/exchange", exchange.dump());
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(errorCode(again), "invalid_code");
  EXPECT_EQ(service.request("GET", "/app/auth").status, 400);  // no state to send back

  // Tests can make the page sign another account in.
  service.control("POST", "config", {{"sign_in_user", {{"id", 9}, {"email", "nine@x.test"}}}});
  page = service.request("GET", "/app/auth?state=s2");
  // The 5 is the length of "code=", so `start` is at the first character of the code.
  start = page.body.find("code=") + 5;
  code = page.body.substr(start, page.body.find('"', start) - start);
  json other =
      service.request("POST", "/api/v1/devices/exchange", json{{"code", code}}.dump()).json();
  EXPECT_EQ(other["user"]["id"], 9);
  EXPECT_EQ(other["user"]["email"], "nine@x.test");
}

TEST_F(ServiceTest, RequestsWithoutAValidTokenAreRefused) {
  // A missing token and an unknown one must get the same answer, both in status and in code.
  for (const std::string& token : {std::string(), std::string("not-a-token")}) {
    HttpResult refused = service.request("GET", "/api/v1/sync/changes?cursor=0", "", token);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(errorCode(refused), "unauthenticated");
  }
  // A device that is signed out loses its token, and the list no longer shows it.
  auto other = service.issueToken({{"device_name", "Old phone"}});
  // The fixture's device signs out the other one, which belongs to the same account; its own token
  // goes on working for the requests below.
  ASSERT_EQ(call("DELETE", "/api/v1/devices/" + std::to_string(other.device)).status, 200);
  EXPECT_EQ(service.request("GET", "/api/v1/me/prefs", "", other.token).status, 401);
  json devices = call("GET", "/api/v1/devices").json()["devices"];
  // Only the fixture's device is left, and it is marked as the one asking.
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["id"], grant.device);
  EXPECT_EQ(devices[0]["current"], true);
  // Another account's device cannot be signed out from here.
  auto stranger = service.issueToken({{"user_id", 7}});
  // The answer is 404, the same as for a device that does not exist.
  EXPECT_EQ(call("DELETE", "/api/v1/devices/" + std::to_string(stranger.device)).status, 404);
}

TEST_F(ServiceTest, ChangesArePagedByCursorUntilNothingMoreIsLeft) {
  // Five records follow, so pages of two give 2 + 2 + 1.
  service.control("POST", "config", {{"page_size", 2}});
  const std::vector<std::string> docs = {"aaaaaaaaaaa2", "aaaaaaaaaaa3", "aaaaaaaaaaa4"};
  for (const auto& uid : docs) {
    ASSERT_EQ(call("POST", "/api/v1/docs/" + uid + "/updates", {{"update", "u"}}).status, 200);
  }
  // A folder or a note comes into being with its first PATCH; there is no separate request to
  // create one.
  ASSERT_EQ(call("PATCH", "/api/v1/folders/bbbbbbbbbbb2", {{"name", "Work"}, {"clock", 5}}).status,
            200);
  ASSERT_EQ(call("PATCH", "/api/v1/log/ccccccccccc2",
                 {{"body", "hi"}, {"clock", 6}, {"at", 1700000000123}, {"tz", "Europe/Rome"}})
                .status,
            200);

  std::vector<std::string> seen;
  int64_t cursor = 0;
  int pages = 0;
  for (bool more = true; more; ++pages) {
    // Stops the test if the service keeps answering "more" for ever.
    ASSERT_LT(pages, 10);
    json page = pull(cursor);
    // Reading the lists in this order gives the order of the changes, since the drafts were made
    // first, then the folder, then the note. The second page mixes kinds: it has the third draft
    // and the folder.
    for (const char* list : {"docs", "folders", "notes"}) {
      for (const auto& item : page[list]) seen.push_back(item["uid"]);
    }
    EXPECT_LE(page["docs"].size() + page["folders"].size() + page["notes"].size(), 2u);
    // Each page with records has to move the cursor on, or a client would fetch the same page
    // again.
    EXPECT_GT(page["cursor"].get<int64_t>(), cursor);
    cursor = page["cursor"];
    more = page["more"];
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"aaaaaaaaaaa2", "aaaaaaaaaaa3", "aaaaaaaaaaa4",
                                            "bbbbbbbbbbb2", "ccccccccccc2"}));

  // Asking again at the end returns nothing and leaves the cursor where it is, so a client can
  // store it and poll from there.
  json rest = pull(cursor);
  EXPECT_TRUE(rest["docs"].empty() && rest["notes"].empty() && rest["gone"].empty());
  EXPECT_EQ(rest["more"], false);
  EXPECT_EQ(rest["cursor"], cursor);

  // A later change brings the record back after the cursor, with the note's first moment
  // and zone kept and its new field merged in.
  ASSERT_EQ(
      call("PATCH", "/api/v1/log/ccccccccccc2", {{"done", true}, {"clock", 7}, {"at", 5}}).status,
      200);
  json later = pull(cursor);
  ASSERT_EQ(later["notes"].size(), 1u);
  // The patch sent "at" as 5, but the moment given when the note was made stands.
  EXPECT_EQ(later["notes"][0]["at"], 1700000000123);
  EXPECT_EQ(later["notes"][0]["tz"], "Europe/Rome");
  EXPECT_EQ(later["notes"][0]["body"], "hi");
  EXPECT_EQ(later["notes"][0]["done"], true);

  // A cursor that is not a number is refused rather than read as 0, which would quietly start the
  // feed from the beginning.
  EXPECT_EQ(errorCode(call("GET", "/api/v1/sync/changes?cursor=abc")), "bad_cursor");
}

TEST_F(ServiceTest, MetaPatchKeepsTheValueWithTheHigherClock) {
  const std::string uid = "dddddddddd22";
  // The innermost pairs form one object and the braces around it an array, so this seeds a list
  // with a single draft.
  service.control("POST", "seed", {{"docs", {{{"uid", uid}, {"title", "Plan"}}}}});
  const std::string path = "/api/v1/docs/" + uid + "/meta";
  // Doubles of this size are 1024 apart, so the clocks one below, at and one above this value
  // would all round to the same number and the cases below could not be told apart. One more still
  // fits in an int64_t.
  const int64_t big = 9223372036854775000;  // past 2^53: a double would round it
  struct Case {
    json pinned;
    int64_t clock;
    bool expected;
  };
  // The order matters, as each case starts from the value and clock the one before it left behind.
  const std::vector<Case> cases = {
      {true, big, true},        // newer than the stored 0
      {false, big, true},       // an equal clock keeps the stored value
      {false, big - 1, true},   // an older clock too
      {false, big + 1, false},  // a newer one wins
  };
  for (const auto& c : cases) {
    HttpResult result = call("PATCH", path, {{"pinned", c.pinned}, {"clock", c.clock}});
    ASSERT_EQ(result.status, 200) << result.body;
    EXPECT_EQ(result.json()["pinned"], c.expected) << "clock " << c.clock;
  }
  json doc = pull(0)["docs"][0];
  // The winning clock is stored to the last digit, and the title, which no patch named, is
  // unchanged.
  EXPECT_EQ(doc["pinned_clock"].get<int64_t>(), big + 1);
  EXPECT_EQ(doc["title"], "Plan");

  // Fields are independent: a folder change with a low clock still applies to its own
  // field, and null takes the draft out of its folder.
  EXPECT_EQ(call("PATCH", path, {{"folder", "bbbbbbbbbbb2"}, {"clock", 3}}).json()["folder"],
            "bbbbbbbbbbb2");
  EXPECT_TRUE(call("PATCH", path, {{"folder", nullptr}, {"clock", 4}}).json()["folder"].is_null());

  // Refused as a whole: a value of the wrong type, a clock that is not an integer and a field the
  // service does not know.
  EXPECT_EQ(call("PATCH", path, {{"pinned", "yes"}, {"clock", 9}}).status, 422);
  EXPECT_EQ(call("PATCH", path, {{"pinned", true}, {"clock", 9.5}}).status, 422);
  EXPECT_EQ(call("PATCH", path, {{"colour", 1}, {"clock", 9}}).status, 422);
  // Unlike a folder's PATCH, this one does not create what it names: an unknown draft is 404, and
  // so is a malformed uid.
  EXPECT_EQ(
      call("PATCH", "/api/v1/docs/eeeeeeeeeee2/meta", {{"pinned", true}, {"clock", 1}}).status,
      404);
  EXPECT_EQ(call("PATCH", "/api/v1/docs/not-a-uid/meta", {{"pinned", true}, {"clock", 1}}).status,
            404);
}

TEST_F(ServiceTest, DeletingForeverMovesTheDraftToGone) {
  const std::string uid = "fffffffffff2";
  ASSERT_EQ(call("POST", "/api/v1/docs/" + uid + "/updates", {{"update", "u"}}).status, 200);
  // Taken after the draft was made, so the next pull from here shows what the deletion alone
  // changed.
  int64_t cursor = pull(0)["cursor"];

  // Without the flag nothing is deleted, which is why the next request still finds the draft.
  EXPECT_EQ(errorCode(call("DELETE", "/api/v1/docs/" + uid)), "forever_required");
  ASSERT_EQ(call("DELETE", "/api/v1/docs/" + uid + "?forever=1").status, 200);

  json page = pull(cursor);
  EXPECT_TRUE(page["docs"].empty());
  EXPECT_EQ(page["gone"], json::array({uid}));
  // A client that starts from zero must not be told about the draft as if it still existed.
  EXPECT_TRUE(pull(0)["docs"].empty());
  // A deleted draft answers "gone", which a client can tell from the "not_found" of a uid that was
  // never used.
  EXPECT_EQ(errorCode(call("GET", "/api/v1/docs/" + uid)), "gone");
  EXPECT_EQ(call("DELETE", "/api/v1/docs/" + uid + "?forever=1").status, 200);  // repeatable
  EXPECT_EQ(call("DELETE", "/api/v1/docs/ggggggggggg2?forever=1").status, 404);
}

// Reads an AI edit answer as it arrives, one entry per read; stops after `maxReads`.
std::vector<std::string> readEdit(const StandInService& service, const std::string& token,
                                  const json& body, size_t maxReads = 1000) {
  std::vector<std::string> reads;
  SoupSession* session = soup_session_new();
  SoupMessage* msg = soup_message_new("POST", (service.url() + "/api/v1/ai/edit").c_str());
  soup_message_headers_replace(soup_message_get_request_headers(msg), "Authorization",
                               ("Bearer " + token).c_str());
  const std::string text = body.dump();
  // g_bytes_new() copies the text and the message takes its own reference, so ours can be dropped
  // as soon as the body is set.
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  soup_message_set_request_body_from_bytes(msg, "application/json", bytes);
  g_bytes_unref(bytes);
  // Returns once the headers are in, with the body still arriving, which is what makes the
  // separate reads possible. If the request fails there is no stream and the result is empty.
  if (GInputStream* in = soup_session_send(session, msg, nullptr, nullptr)) {
    EXPECT_EQ(soup_message_get_status(msg), 200u);
    EXPECT_STREQ(
        soup_message_headers_get_content_type(soup_message_get_response_headers(msg), nullptr),
        "text/event-stream");
    char buffer[4096];
    // The count is tested before reading, so a caller that wants one piece does not wait for a
    // second. A read gives 0 at the end and -1 on an error, and both end the loop.
    for (gssize n; reads.size() < maxReads &&
                   (n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0;) {
      reads.emplace_back(buffer, static_cast<size_t>(n));
    }
    // When `maxReads` ended the loop, the rest of the answer is still unread; letting go of the
    // stream here is how a client hangs up in the middle.
    g_object_unref(in);
  }
  g_object_unref(msg);
  g_object_unref(session);
  return reads;
}

TEST_F(ServiceTest, AiEditStreamsTheSuggestionInPiecesAndTakesTheOutcome) {
  // The pause between pieces keeps them from arriving together, so one read cannot return the
  // whole stream.
  service.control("POST", "config", {{"chunk_delay_ms", 150}});
  std::vector<std::string> reads = readEdit(
      service, grant.token, {{"action", "improve"}, {"text", "this is  really good. i agree"}});

  // The first piece arrives on its own, long before the end of the stream.
  ASSERT_GT(reads.size(), 1u);
  EXPECT_EQ(reads[0].find("event: done"), std::string::npos);

  // Reads do not follow the lines of the stream: one may end in the middle of a line or hold
  // several events. The pieces are joined before they are parsed.
  std::string stream;
  for (const auto& piece : reads) stream += piece;
  std::string event, text;
  int64_t eventId = 0;
  int deltas = 0;
  bool done = false;
  size_t start = 0;
  // Walks through the complete lines. `event` keeps its value from one line to the next, because
  // the name of an event comes before its data; "event: " is 7 characters long and "data: " 6.
  // Line breaks within the suggestion are escaped in the JSON, so they do not split a line here.
  for (size_t end; (end = stream.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = stream.substr(start, end - start);
    if (line.starts_with("event: ")) event = line.substr(7);
    if (!line.starts_with("data: ")) continue;
    json data = json::parse(line.substr(6));
    if (event == "start") eventId = data["event_id"];
    // The comma keeps both steps under the condition: the text grows and the piece is counted.
    if (event == "delta") text += data["t"].get<std::string>(), ++deltas;
    if (event == "done") done = true;
  }
  EXPECT_TRUE(done);
  EXPECT_GE(deltas, 2);
  // The reason follows the suggestion in the same text, on a line of its own after the marker.
  EXPECT_EQ(text, "This is good. I agree.\n⟦why⟧ clarity | Tightened the wording.");
  ASSERT_GT(eventId, 0);

  const std::string outcome = "/api/v1/ai/events/" + std::to_string(eventId);
  EXPECT_EQ(call("POST", outcome, {{"outcome", "accepted"}}).status, 200);
  // Outcomes are matched with their case, so this is an unknown one.
  EXPECT_EQ(call("POST", outcome, {{"outcome", "Accepted"}}).status, 422);
  EXPECT_EQ(call("POST", "/api/v1/ai/events/999", {{"outcome", "accepted"}}).status, 404);
  EXPECT_EQ(call("GET", "/api/v1/me/usage").json()["quota"]["used"], 1);
  EXPECT_EQ(call("POST", "/api/v1/ai/edit", {{"action", "rewrite"}, {"text", "x"}}).status, 422);

  // A client that hangs up mid-stream leaves the service serving.
  EXPECT_EQ(readEdit(service, grant.token, {{"action", "fix"}, {"text", "a b c d e f"}}, 1).size(),
            1u);
  // Pieces come 150 ms apart, so in this time the service goes on to write to the connection that
  // was closed.
  g_usleep(500 * 1000);
  // The first edit and the interrupted one make two. The refused "rewrite" was not counted, and
  // hanging up does not give the use back.
  EXPECT_EQ(call("GET", "/api/v1/me/usage").json()["quota"]["used"], 2);
}

TEST_F(ServiceTest, DocumentUpdatesAreNumberedAndRefusedOnAStaleBase) {
  const std::string path = "/api/v1/docs/hhhhhhhhhhh2";
  EXPECT_EQ(errorCode(call("GET", path)), "not_found");
  // The first update creates the draft, which is why the same path was "not_found" a moment ago.
  // An unused draft is at 0, so base 0 fits.
  ASSERT_EQ(call("POST", path + "/updates", {{"update", "u1"}, {"base_seq", 0}, {"words", 40}})
                .json()["y_seq"],
            1);
  HttpResult second = call(
      "POST", path + "/updates",
      {{"update", "u2"}, {"base_seq", 1}, {"snapshot", "s2"}, {"title", "Essay"}, {"words", 25}});
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json()["y_seq"], 2);

  // The draft is at 2 by now, so an update built on 1 has missed "u2" and must not be added.
  HttpResult stale = call("POST", path + "/updates", {{"update", "u3"}, {"base_seq", 1}});
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(errorCode(stale), "conflict");

  // "after" leaves out the number it names, so only update 2 is returned. That it is also the last
  // one shows that the refused "u3" was not stored.
  json updates = call("GET", path + "/updates?after=1").json();
  EXPECT_EQ(updates["y_seq"], 2);
  EXPECT_EQ(updates["updates"], (json::array({{{"seq", 2}, {"update", "u2"}}})));
  json doc = call("GET", path).json();
  EXPECT_EQ(doc["snapshot"], "s2");
  // A snapshot carries the number of the update it was sent with, so a reader knows from where to
  // apply later ones.
  EXPECT_EQ(doc["snapshot_seq"], 2);
  json listed = pull(0)["docs"][0];
  EXPECT_EQ(listed["title"], "Essay");
  EXPECT_EQ(listed["words"], 25);
  EXPECT_EQ(listed["y_seq"], 2);

  // The word counts feed today's statistics: 40 added, then 15 cut.
  ASSERT_EQ(call("PUT", "/api/v1/me/stats/zone", {{"zone", "Etc/GMT+5"}}).status, 200);
  EXPECT_EQ(call("PUT", "/api/v1/me/stats/zone", {{"zone", "Mars/Olympus"}}).status, 422);
  json week = call("GET", "/api/v1/me/stats?period=week&offset=0&zone=UTC").json();
  // The zone saved for the account wins over the one in the query, and the refused "Mars/Olympus"
  // did not replace it.
  EXPECT_EQ(week["zone"], "Etc/GMT+5");
  // Days without any writing are listed too, while the total below counts only the one with
  // changes.
  EXPECT_EQ(week["days"].size(), 7u);
  EXPECT_EQ(week["totals"]["added"], 40);
  EXPECT_EQ(week["totals"]["cut"], 15);
  EXPECT_EQ(week["totals"]["days"], 1);
  ASSERT_EQ(week["top"].size(), 1u);
  EXPECT_EQ(week["top"][0]["title"], "Essay");
  // Thirteen months back nothing was written, so the totals are zero, but the lifetime figures do
  // not depend on the period asked for.
  json before = call("GET", "/api/v1/me/stats?period=month&offset=-13").json();
  EXPECT_EQ(before["totals"]["added"], 0);
  EXPECT_EQ(before["lifetime"]["added"], 40);
  EXPECT_EQ(call("GET", "/api/v1/me/usage").json()["zone"], "Etc/GMT+5");
}

TEST_F(ServiceTest, ADraftKeepsTheTimesItsPageSends) {
  const std::string path = "/api/v1/docs/hhhhhhhhhhh3/updates";
  auto times = [&] {
    json doc = pull(0)["docs"][0];
    return std::pair{doc["created_at"].get<std::string>(), doc["updated_at"].get<std::string>()};
  };
  // The second time is what the page sends below as 14:26:40 at +02:00, turned into UTC.
  const std::pair<std::string, std::string> written{"2017-07-14T02:40:00Z", "2020-09-13T12:26:40Z"};
  // One is no date at all, the other has the right shape but a month 13 and a day 40.
  for (const char* bad : {"yesterday", "2020-13-40T00:00:00Z"}) {
    HttpResult refused = call("POST", path, {{"update", "u"}, {"created_at", bad}});
    EXPECT_EQ(refused.status, 422) << bad;
  }
  // A number of seconds is refused as well: times travel as text.
  EXPECT_EQ(call("POST", path, {{"update", "u"}, {"created_at", 1500000000}}).status, 422);

  // No base is given for this first update. The next one names base 1, which fits only because the
  // refused bodies above left no update behind.
  ASSERT_EQ(call("POST", path,
                 {{"update", "u1"},
                  {"created_at", written.first},
                  {"updated_at", "2020-09-13T14:26:40+02:00"}})
                .status,
            200);
  EXPECT_EQ(times(), written);
  // A later body never moves the creation, nor the last edit back.
  ASSERT_EQ(call("POST", path,
                 {{"update", "u2"},
                  {"base_seq", 1},
                  {"created_at", "2019-01-01T00:00:00Z"},
                  {"updated_at", "2018-01-01T00:00:00Z"}})
                .status,
            200);
  // The creation sent was later than the stored one and the last edit earlier, and neither took
  // effect.
  EXPECT_EQ(times(), written);
  // A time ahead of the service's clock counts as the moment the body arrived.
  ASSERT_EQ(call("POST", path,
                 {{"update", "u3"}, {"base_seq", 2}, {"updated_at", "2999-01-01T00:00:00Z"}})
                .status,
            200);
  const auto [created, updated] = times();
  EXPECT_EQ(created, written.first);
  // Both are UTC texts of the same layout, so comparing them as strings compares the times.
  EXPECT_GT(updated, written.second);
  EXPECT_LT(updated, "2999");
}

TEST_F(ServiceTest, AiEditRefusesOnceTheQuotaIsUsedUp) {
  // Seeds the account as having spent its single edit, so the very next one is over the limit.
  service.control("POST", "seed", {{"quota", {{"limit", 1}, {"used", 1}}}});
  HttpResult refused = call("POST", "/api/v1/ai/edit", {{"action", "fix"}, {"text", "x"}});
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(errorCode(refused), "quota_exceeded");
}

TEST_F(ServiceTest, EchoReportsWhatItReceivedWithTheAskedStatusAndType) {
  // Sent with its own token and content type instead of the fixture's, as the answer has to repeat
  // exactly these.
  HttpResult plain = service.request("PUT", "/api/v1/echo?x=a%20b&y=1", "raw text", "tok",
                                     {{"Content-Type", "text/plain"}});
  ASSERT_EQ(plain.status, 200);
  EXPECT_EQ(plain.contentType, "application/json");
  json seen = plain.json();
  EXPECT_EQ(seen["method"], "PUT");
  EXPECT_EQ(seen["path"], "/api/v1/echo");
  EXPECT_EQ(seen["query"], "x=a%20b&y=1");  // still encoded
  EXPECT_EQ(seen["body"], "raw text");
  EXPECT_EQ(seen["authorization"], "Bearer tok");
  EXPECT_EQ(seen["content_type"], "text/plain");

  // Only the status and the type are changed: the body is still the JSON report, as the parse
  // below shows. No token was sent, so the authorization is an empty string rather than a missing
  // field.
  HttpResult chosen = service.request("GET", "/api/v1/echo?status=503&type=text/html");
  EXPECT_EQ(chosen.status, 503);
  EXPECT_EQ(chosen.contentType, "text/html");
  EXPECT_EQ(chosen.json()["authorization"], "");

  const gint64 before = g_get_monotonic_time();
  HttpResult held = service.request("GET", "/api/v1/echo?delay_ms=300");
  // The monotonic clock counts microseconds, so 300 ms is 300 * 1000, and a change of the system
  // time cannot disturb it.
  EXPECT_GE(g_get_monotonic_time() - before, 300 * 1000);
  EXPECT_EQ(held.json()["query"], "delay_ms=300");
}

TEST_F(ServiceTest, ForcedFailuresHitOnlyTheNextRequestsAndAreLogged) {
  // The star covers whatever follows the prefix. With a count of 1, the second request for the
  // same path below is served again.
  service.control("POST", "fail",
                  {{"path", "/api/v1/me/*"}, {"status", 503}, {"code", "busy"}, {"count", 1}});
  HttpResult busy = call("GET", "/api/v1/me/prefs");
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(errorCode(busy), "busy");
  EXPECT_EQ(call("GET", "/api/v1/me/prefs").status, 200);

  // Without a count the failure also hits one request only, as the next call to the path shows.
  service.control("POST", "fail", {{"path", "/api/v1/me/usage"}, {"drop", true}});
  HttpResult dropped = call("GET", "/api/v1/me/usage");
  // Status 0 means that no HTTP answer came at all; the reason is then in `error`.
  EXPECT_EQ(dropped.status, 0);
  EXPECT_FALSE(dropped.error.empty());
  EXPECT_EQ(call("GET", "/api/v1/me/usage").status, 200);

  ASSERT_EQ(call("PATCH", "/api/v1/me/prefs", {{"theme", "dark"}}).status, 200);
  // The PATCH is still the last entry, so asking for the log through control() does not add to it.
  json log = service.control("GET", "requests")["requests"];
  ASSERT_FALSE(log.empty());
  json last = log.back();
  EXPECT_EQ(last["method"], "PATCH");
  EXPECT_EQ(last["path"], "/api/v1/me/prefs");
  // The log keeps the body as the text that was received. Parsing it makes the comparison
  // independent of spacing.
  EXPECT_EQ(json::parse(last["body"].get<std::string>()), (json{{"theme", "dark"}}));
  EXPECT_EQ(last["headers"]["authorization"], "Bearer " + grant.token);
  EXPECT_EQ(last["status"], 200);
  // Counting from the end: the PATCH, the usage request that worked, then the dropped one, which
  // was logged although it got no answer.
  EXPECT_EQ(log[log.size() - 3]["status"], 0);  // the dropped one
  EXPECT_EQ(call("GET", "/api/v1/me/prefs").json()["prefs"]["theme"], "dark");
}

TEST_F(ServiceTest, ForcedFailuresCanWaitTheirTurnOrServeLate) {
  // The second change page fails; the first and third are served.
  service.control("POST", "fail", {{"path", "/api/v1/sync/changes"}, {"skip", 1}, {"status", 503}});
  // "skip" lets this one through, the next uses up the single failure, and the third is back to
  // normal.
  EXPECT_EQ(call("GET", "/api/v1/sync/changes?cursor=0").status, 200);
  EXPECT_EQ(call("GET", "/api/v1/sync/changes?cursor=0").status, 503);
  EXPECT_EQ(call("GET", "/api/v1/sync/changes?cursor=0").status, 200);
  // A stall without a status serves the request as usual, only late: the change is made.
  const std::string uid = "abcdefghijk2";
  service.control("POST", "fail", {{"path", "/api/v1/folders/*"}, {"stall_ms", 300}});
  // Started just before the request, so the time measured includes the whole stall.
  const gint64 start = g_get_monotonic_time();
  HttpResult late = call("PATCH", "/api/v1/folders/" + uid, {{"name", "Late"}, {"clock", 5}});
  EXPECT_GE(g_get_monotonic_time() - start, 300 * 1000);
  EXPECT_EQ(late.status, 200);
  // The answer shows the new name, so the request was carried out and not just delayed and thrown
  // away.
  EXPECT_EQ(late.json()["name"], "Late");
}

TEST(ServiceState, AStateFileSurvivesARestart) {
  // An array and not a pointer to a literal, because mkdtemp() writes the name it chose over the X
  // characters.
  char pattern[] = "/tmp/tvn-service-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string file = dir + "/state.sqlite";
  const std::string uid = "abcdefghijk3";
  // Declared outside the block so that the token is still at hand when the service that issued it
  // has gone.
  StandInService::Grant grant;
  {
    // The end of this block stops the first service before the second opens the same file.
    StandInService first({"--state", file});
    grant = first.issueToken({{"email", "kept@example.com"}});
    first.control("POST", "config", {{"page_size", 7}});
    ASSERT_EQ(
        first
            .request("PATCH", "/api/v1/folders/" + uid, R"({"name":"Kept","clock":9})", grant.token)
            .status,
        200);
    ASSERT_EQ(first
                  .request("POST", "/api/v1/docs/" + uid + "/updates", R"({"update":"AAEC"})",
                           grant.token)
                  .status,
              200);
  }
  StandInService second({"--state", file});
  // The token still works and everything is where it was.
  HttpResult page = second.request("GET", "/api/v1/sync/changes?cursor=0", {}, grant.token);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.json()["folders"][0]["name"], "Kept");
  // The clock is kept along with the name; without it, an older change could win after a restart.
  EXPECT_EQ(page.json()["folders"][0]["name_clock"], 9);
  EXPECT_EQ(page.json()["docs"][0]["uid"], uid);
  HttpResult updates =
      second.request("GET", "/api/v1/docs/" + uid + "/updates?after=0", {}, grant.token);
  EXPECT_EQ(updates.json()["updates"][0]["update"], "AAEC");
  // An empty object changes no setting, so the answer shows the page size that the first service
  // was given.
  EXPECT_EQ(second.control("POST", "config", json::object())["page_size"], 7);
  // The next change continues the account's numbering instead of starting again.
  second.request("PATCH", "/api/v1/folders/" + uid, R"({"name":"Again","clock":10})", grant.token);
  // The first service made changes 1 and 2, the folder and the draft's update, so renaming the
  // folder is number 3. Starting again at 1 would hide new changes from clients that hold a later
  // cursor.
  EXPECT_EQ(second.control("GET", "state")["seq"], 3);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tvn
