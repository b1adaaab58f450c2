// "edit" through the built host against the stand-in service: the request it makes, the
// suggestion streamed in pieces, hand-written event streams, the service's refusals, a
// service that cannot be reached, and replies too large for the browser.
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "native_messaging.h"

namespace tvn::testing {
namespace {

using nlohmann::json;

// The host's whole reply to a message it could not carry out. Tests compare it as a complete
// object, so an extra or absent field fails them, and a call without `message` expects an empty
// string rather than a missing key.
json failure(const std::string& code, const std::string& message = "") {
  return {{"ok", false}, {"code", code}, {"message", message}};
}

// The whole reply to a successful edit. `why` and `basis` are empty strings when the stream
// explained nothing, and `event` is 0 when it gave no usable number.
json suggestion(const std::string& text, const std::string& why, const std::string& basis,
                int64_t event) {
  return {{"ok", true}, {"text", text}, {"why", why}, {"basis", basis}, {"event", event}};
}

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // `address` was zeroed and its port never set, so this asks for port 0 and the system picks a
  // free one. The call to getsockname then reads back which port that was.
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  // The socket was bound but never told to listen, so once it is closed a connection to that port
  // finds nobody to accept it.
  close(fd);
  return ntohs(address.sin_port);
}

// One row of a table: what is given (message fields, or the service's answer) and the
// result expected.
struct Case {
  const char* what;
  json given;
  // For the request-body table this is the JSON body the service must have received; for the
  // refusals table it is the host's complete reply.
  json expected;
};

// The tests follow one order: set up what the service will answer, send the edit, then look at the
// reply or at the request the service recorded. An answer queued after the edit would meet the
// following one instead.
class EditTest : public HostTest {
 protected:
  // Every test begins with a shared account. Tests that need another server or token call share()
  // afterwards, which puts a different account in its place.
  void SetUp() override { signIn(); }

  // An edit message: a fix of "hello" unless `fields` say otherwise.
  json edit(const json& fields = json::object()) const {
    json message = {{"type", "edit"}, {"action", "fix"}, {"text", "hello"}};
    // The update replaces or adds keys but cannot take one away. A message that must lack `action`
    // or `text` is therefore built by hand and given to send() directly.
    message.update(fields);
    return send(message);
  }

  // The next edit request gets this answer instead of the service's own.
  void answerNextEdit(const json& answer, const std::string& path = "/api/v1/ai/edit") {
    json rule = answer;
    // The rule is tied to a path, so a test whose server address has a path of its own must name
    // the full one, or the queued answer is not used.
    rule["path"] = path;
    service().control("POST", "fail", rule);
  }
  // The stream is given as literal text, so each case decides its own line ends, blank lines and
  // whether the last line is terminated.
  void streamNextEdit(const std::string& stream, const std::string& path = "/api/v1/ai/edit") {
    answerNextEdit({{"status", 200}, {"type", "text/event-stream"}, {"text", stream}}, path);
  }

  // Gives the newest recorded request, so loops can call it after each edit without clearing the
  // record. With no request it gives a null value, which is why a caller checks is_object() before
  // reading fields.
  json lastEditRequest() {
    auto requests = requestsTo("/api/v1/ai/edit");
    return requests.empty() ? json() : requests.back();
  }
};

TEST_F(EditTest, TheSuggestionArrivesInPiecesWithItsExplanation) {
  json reply = edit({{"action", "improve"}, {"text", "this is really  a test"}});
  ASSERT_EQ(reply["ok"], true) << reply;
  // The service chooses the number, so it is taken from the reply, put into the expected object
  // and then looked up in the service's state, where the keys are decimal strings.
  const int64_t event = reply["event"].get<int64_t>();
  EXPECT_GE(event, 1);
  EXPECT_EQ(reply, suggestion("This is a test.", "Tightened the wording.", "clarity", event));
  json state = service().control("GET", "state");
  EXPECT_EQ(state["events"][std::to_string(event)]["action"], "improve");
}

TEST_F(EditTest, TheRequestCarriesTheTokenAndTheMessage) {
  edit({{"action", "improve"}, {"text", "hello"}, {"before", "Before. "}, {"after", " After."}});
  json request = lastEditRequest();
  ASSERT_TRUE(request.is_object());
  EXPECT_EQ(request["method"], "POST");
  EXPECT_EQ(request["headers"]["authorization"], "Bearer " + token());
  EXPECT_EQ(request["headers"]["content-type"], "application/json");
  EXPECT_EQ(request["headers"]["accept"], "text/event-stream");
  EXPECT_EQ(request["headers"]["x-tvn-surface"], "safari");
  // The message had no `locale`, so the header must be absent, not empty.
  EXPECT_FALSE(request["headers"].contains("accept-language"));
  // The body is compared as parsed JSON, so key order and spacing do not matter. `why` is 1
  // because the action is "improve"; a "fix" sends 0.
  EXPECT_EQ(json::parse(request["body"].get<std::string>()), (json{{"action", "improve"},
                                                                   {"text", "hello"},
                                                                   {"before", "Before. "},
                                                                   {"after", " After."},
                                                                   {"why", 1}}));
}

// Fields around the text are forgiving: a `before` of 12 or an `after` of [] becomes "" and the
// edit goes ahead, while a `text` that is not a string refuses the whole message. Spaces are
// neither trimmed nor taken for an empty text.
TEST_F(EditTest, TheBodyTakesOnlyStringsAroundTheText) {
  const std::vector<Case> cases = {
      {"fix asks for no reason",
       {{"action", "fix"}, {"text", "a"}},
       {{"action", "fix"}, {"text", "a"}, {"before", ""}, {"after", ""}, {"why", 0}}},
      {"three spaces go unchanged",
       {{"action", "improve"}, {"text", "   "}},
       {{"action", "improve"}, {"text", "   "}, {"before", ""}, {"after", ""}, {"why", 1}}},
      {"numbers around the text",
       {{"text", "a"}, {"before", 12}, {"after", json::array()}},
       {{"action", "fix"}, {"text", "a"}, {"before", ""}, {"after", ""}, {"why", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Checked first because lastEditRequest() would otherwise return the request of the previous
    // case when this one sent nothing.
    EXPECT_EQ(edit(c.given)["ok"], true);
    EXPECT_EQ(json::parse(lastEditRequest()["body"].get<std::string>()), c.expected);
  }
}

// An unsuitable locale costs only the header, never the edit. The length limit lies between 35 and
// 36 characters, and underscores, lists with weights and line breaks are turned away; a line break
// inside a header value would begin another header.
TEST_F(EditTest, OnlyALanguageTagBecomesAcceptLanguage) {
  const std::vector<std::pair<json, bool>> cases = {
      {"de-CH", true},
      {"zh-Hant-TW", true},
      {std::string(35, 'a'), true},
      {std::string(36, 'a'), false},
      {"en_US", false},
      {"fr, en;q=0.5", false},
      {"en\r\nX-Injected: 1", false},
      {"", false},
      {42, false},
      {nullptr, false},
  };
  for (const auto& [locale, sent] : cases) {
    SCOPED_TRACE(locale.dump());
    EXPECT_EQ(edit({{"locale", locale}})["ok"], true);
    json headers = lastEditRequest()["headers"];
    EXPECT_EQ(headers.contains("accept-language"), sent);
    if (sent) {
      // The tag goes out as it came, with its case kept, as in "zh-Hant-TW".
      EXPECT_EQ(headers["accept-language"], locale);
    }
  }
}

TEST_F(EditTest, AMalformedEditIsRefusedWithoutARequest) {
  const std::vector<json> messages = {
      {{"type", "edit"}, {"action", "Improve"}, {"text", "a"}},
      {{"type", "edit"}, {"action", "rewrite"}, {"text", "a"}},
      {{"type", "edit"}, {"text", "a"}},
      {{"type", "edit"}, {"action", 1}, {"text", "a"}},
      {{"type", "edit"}, {"action", "fix"}},
      {{"type", "edit"}, {"action", "fix"}, {"text", ""}},
      {{"type", "edit"}, {"action", "fix"}, {"text", 5}},
      {{"type", "edit"}},
  };
  // These go through send(), since edit() would fill in the missing action or text and make some
  // of them valid. Actions are matched by exact case, so "Improve" is refused like an unknown
  // word.
  for (const auto& message : messages) {
    SCOPED_TRACE(message.dump());
    EXPECT_EQ(send(message), failure("invalid"));
  }
  EXPECT_TRUE(requestsTo("/api/v1/ai/edit").empty());
}

TEST_F(EditTest, TheServicesRefusalsBecomeCodes) {
  // An error object of exactly 65,537 bytes is read whole; one byte more and it is cut.
  const std::string bare = R"({"error":{"code":"big","message":""}})";
  auto errorOfSize = [&](size_t size) {
    std::string text = bare;
    // `bare` ends in a quote and two braces, so three characters from the end is the inside of the
    // empty message. For 65,537 bytes, the 37 bytes of `bare` gain 65,500 letters and the JSON
    // stays well formed.
    text.insert(text.size() - 3, size - text.size(), 'm');
    return text;
  };
  // Only status 200 counts as success. Otherwise a string code in the error object wins; without
  // one, 401 becomes "unauthenticated" and other statuses become "http_" and the number. The
  // message survives even when the code is unusable, as with "Gone". A body that was cut no longer
  // parses, so it falls back to "http_500".
  const std::vector<Case> cases = {
      {"401 with the service's code",
       {{"status", 401}, {"code", "token_revoked"}, {"message", "Signed out elsewhere"}},
       failure("token_revoked", "Signed out elsewhere")},
      {"401 with an empty body",
       {{"status", 401}, {"type", "text/plain"}},
       failure("unauthenticated")},
      {"503 with a page",
       {{"status", 503}, {"type", "text/html"}, {"text", "<h1>Down</h1>"}},
       failure("http_503")},
      {"201 is no success",
       {{"status", 201}, {"type", "application/json"}, {"text", "{}"}},
       failure("http_201")},
      {"201 with an error object",
       {{"status", 201}, {"code", "odd"}, {"message", "m"}},
       failure("odd", "m")},
      {"a code that is not a string",
       {{"status", 404},
        {"type", "application/json"},
        {"text", R"({"error":{"code":5,"message":"Gone"}})"}},
       failure("http_404", "Gone")},
      {"an error body of 65,537 bytes",
       {{"status", 500}, {"type", "application/json"}, {"text", errorOfSize(65537)}},
       failure("big", std::string(65537 - bare.size(), 'm'))},
      {"an error body of 65,538 bytes",
       {{"status", 500}, {"type", "application/json"}, {"text", errorOfSize(65538)}},
       failure("http_500")},
      {"a redirect is not followed",
       {{"status", 307},
        {"type", "text/plain"},
        {"headers", {{"Location", service().url() + "/api/v1/echo"}}}},
       failure("http_307")},
  };
  // The two size cases mean something only if the helper hits the byte count exactly.
  ASSERT_EQ(errorOfSize(65537).size(), 65537u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    answerNextEdit(c.given);
    EXPECT_EQ(edit(), c.expected);
  }
  EXPECT_TRUE(requestsTo("/api/v1/echo").empty());
}

TEST_F(EditTest, ARejectedTokenIsUnauthenticated) {
  share({{"server", service().url()}, {"token", "not-a-token"}, {"name", "Ann"}});
  // Asking the service directly yields its own wording for the refusal, so the test can expect
  // that message without repeating it here.
  HttpResult direct =
      service().request("POST", "/api/v1/ai/edit", R"({"action":"fix","text":"a"})", "not-a-token");
  ASSERT_EQ(direct.status, 401);
  EXPECT_EQ(edit(),
            failure("unauthenticated", direct.json()["error"]["message"].get<std::string>()));
}

TEST_F(EditTest, AUsedUpQuotaGivesTheServicesCode) {
  // A limit of 1 with 1 already used leaves nothing for the edit that follows.
  service().control("POST", "seed", {{"quota", {{"limit", 1}, {"used", 1}}}});
  json reply = edit();
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["code"], "quota_exceeded");
  EXPECT_NE(reply["message"], "");
}

// An error event with a code passes that code on. An error event without one, and a connection cut
// before the done event, both become "upstream".
TEST_F(EditTest, FailuresInsideTheStream) {
  service().control("POST", "ai", {{"error", {{"code", "model_busy"}, {"message", "Try later"}}}});
  EXPECT_EQ(edit(), failure("model_busy", "Try later"));
  service().control("POST", "ai", {{"error", json::object()}});
  EXPECT_EQ(edit(), failure("upstream"));
  service().control("POST", "ai", {{"cut", true}});
  EXPECT_EQ(edit(), failure("upstream"));
}

TEST_F(EditTest, ASlowStreamIsReadToItsEnd) {
  json quick = edit({{"text", "a slow one"}});
  service().control("POST", "ai", {{"delay_ms", 300}});
  json slow = edit({{"text", "a slow one"}});
  ASSERT_EQ(slow["ok"], true) << slow;
  // Each edit gets its own event number, so it is removed from both replies before they are
  // compared.
  quick.erase("event");
  slow.erase("event");
  EXPECT_EQ(slow, quick);
}

TEST_F(EditTest, AStreamThatNeverEndsStopsAtTheDeadline) {
  // The service keeps the connection alive with a comment every 100 ms and never answers.
  shortenDeadlines(1500);
  // Something arrives every 100 ms, so a limit on silence alone would never end this. The 1,500 ms
  // must cover the whole exchange.
  service().control("POST", "ai", {{"keep_alive", true}, {"delay_ms", 100}});
  EXPECT_EQ(edit(), failure("offline"));
  // A service that does answer within the deadline is not cut short by it.
  EXPECT_EQ(edit()["ok"], true);
}

TEST_F(EditTest, TheServiceOnThisMachineByName) {
  share({{"server", "http://localhost:" + std::to_string(service().port())},
         {"token", token()},
         {"name", "Ann"}});
  EXPECT_EQ(send({{"type", "state"}}), (json{{"signedIn", true}, {"name", "Ann"}}));
  EXPECT_EQ(edit()["ok"], true);
  EXPECT_EQ(lastEditRequest()["headers"]["authorization"], "Bearer " + token());
}

TEST_F(EditTest, AServiceOutOfReachIsOffline) {
  answerNextEdit({{"drop", true}});
  EXPECT_EQ(edit(), failure("offline"));
  // The first edit reached a service that dropped the connection; this one has no listener at all.
  // The host reports both as "offline".
  share({{"server", "http://127.0.0.1:" + std::to_string(closedPort())}, {"token", token()}});
  EXPECT_EQ(edit(), failure("offline"));
}

TEST_F(EditTest, WithoutItsNetworkHalfTheHostStillAnswersEveryMessage) {
  // A copy of the program alone, without the module that lies beside the built one.
  const auto lone = root() / "bin" / "tavrin-extension-host";
  std::filesystem::create_directories(lone.parent_path());
  std::filesystem::copy_file(TVN_BIN_TAVRIN_EXTENSION_HOST, lone);
  // Hides the fixture's send() so that every message below goes to the lone copy. It returns the
  // whole run, because the test also reads what the program wrote to its error output.
  auto send = [&](const json& message) {
    return sendBytes(framed(message.dump()), firefoxCaller(), lone.string());
  };
  EXPECT_EQ(replyOf(send({{"type", "state"}})), (json{{"signedIn", true}, {"name", "Ann"}}));
  HostRun edit = send({{"type", "edit"}, {"action", "fix"}, {"text", "hello"}});
  EXPECT_EQ(replyOf(edit), failure("offline"));
  EXPECT_NE(edit.err.find("[tvn] cannot load the network module"), std::string::npos) << edit.err;
  EXPECT_EQ(replyOf(send({{"type", "outcome"}, {"event", 1}, {"outcome", "accepted"}})),
            (json{{"ok", false}}));
  EXPECT_TRUE(requestsTo("/api/v1/ai/edit").empty());
}

TEST_F(EditTest, HandWrittenStreams) {
  struct StreamCase {
    const char* what;
    std::string stream;
    json reply;
  };
  // It ends without a blank line, so the cases also require the host to act on each data line as
  // it arrives rather than wait for a blank line to close the event.
  const std::string done = "event: done\ndata: {}\n";
  // The event name holds until the next event line, even across blank lines, and each data line is
  // parsed by itself, so an object spread over two lines gives nothing. In the last case the
  // pieces are joined before the marker is sought: the text before it is trimmed to "Hello world",
  // then "grammar" is the basis and what follows the bar is the reason.
  const std::vector<StreamCase> cases = {
      {"two data lines under one event",
       "event: delta\ndata: {\"t\": \"a\"}\ndata: {\"t\": \"a\"}\n" + done,
       suggestion("aa", "", "", 0)},
      {"the start's number", "event: start\ndata: {\"event_id\": 7}\n" + done,
       suggestion("", "", "", 7)},
      {"a start number that is text", "event: start\ndata: {\"event_id\": \"7\"}\n" + done,
       suggestion("", "", "", 0)},
      {"data without a space is no data",
       "event: delta\ndata:{\"t\":\"a\"}\ndata: {\"t\":\"b\"}\n" + done,
       suggestion("b", "", "", 0)},
      {"a done with a trailing space is not done",
       "event: delta\ndata: {\"t\":\"a\"}\nevent: done \ndata: {}\n", failure("upstream")},
      {"pieces but no done", "event: delta\ndata: {\"t\":\"a\"}\n", failure("upstream")},
      {"an empty error", "event: error\ndata: {}\n", failure("upstream")},
      {"an error with its reason",
       "event: error\ndata: {\"code\":\"too_long\",\"message\":\"Shorter, please\"}\n",
       failure("too_long", "Shorter, please")},
      {"nothing after the error counts", "event: error\ndata: {\"code\":\"x\"}\n" + done,
       failure("x")},
      {"nothing after done counts",
       "event: delta\ndata: {\"t\":\"a\"}\n" + done + "event: error\ndata: {}\n",
       suggestion("a", "", "", 0)},
      {"lines end at CR", "event: delta\rdata: {\"t\":\"a\"}\revent: done\rdata: {}\r",
       suggestion("a", "", "", 0)},
      {"lines end at CR LF", "event: delta\r\ndata: {\"t\":\"a\"}\r\n\r\nevent: done\r\ndata: {}",
       suggestion("a", "", "", 0)},
      {"a blank line keeps the event",
       "event: delta\n\ndata: {\"t\":\"a\"}\n\ndata: {\"t\":\"b\"}\n\n" + done,
       suggestion("ab", "", "", 0)},
      {"other lines are passed over",
       ": comment\nid: 4\nretry: 10\nevent: delta\ndata: [\"t\"]\ndata: nope\ndata: \"t\"\n"
       "data: {\"t\": 5}\ndata: {\"t\":\"a\"}\n" +
           done,
       suggestion("a", "", "", 0)},
      {"an object over two data lines is not joined",
       "event: delta\ndata: {\"t\":\ndata: \"a\"}\n" + done, suggestion("", "", "", 0)},
      {"data before any event", "data: {\"t\":\"a\"}\n" + done, suggestion("", "", "", 0)},
      {"a done whose data is not an object", "event: done\ndata: done\n", failure("upstream")},
      {"the explanation behind the marker",
       "event: start\ndata: {\"event_id\":3}\nevent: delta\n"
       "data: {\"t\":\"Hello world \u27E6why\u27E7 grammar\"}\n"
       "data: {\"t\":\" | Fixed the verb\"}\n" +
           done,
       suggestion("Hello world", "Fixed the verb", "grammar", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    streamNextEdit(c.stream);
    EXPECT_EQ(edit(), c.reply);
  }
}

TEST_F(EditTest, RepliesThatWouldPassOneMegabyteAreTooLarge) {
  // Words of the stand-in's suggestion come back as long as they went in.
  auto words = [](size_t size) {
    // Grows by five bytes at a time and ends with a space. The size check below allows ten bytes
    // less than was asked for, so losing that space does not fail it.
    std::string text;
    while (text.size() < size) text += "word ";
    return text;
  };
  json fits = edit({{"text", words(900 * 1024)}});
  ASSERT_EQ(fits["ok"], true);
  EXPECT_GT(fits["text"].get<std::string>().size(), 900u * 1024 - 10);
  EXPECT_EQ(edit({{"text", words(1100 * 1024)}}), failure("too_large"));
  // Under a megabyte of text, but over one once every quote is escaped.
  streamNextEdit("event: delta\ndata: " + json{{"t", std::string(600 * 1024, '"')}}.dump() +
                 "\nevent: done\ndata: {}\n");
  // 614,400 quotes take two bytes each once escaped, which makes 1,228,800 bytes. The limit thus
  // applies to the encoded reply, not to the length of the text.
  EXPECT_EQ(edit(), failure("too_large"));
  // A line longer than any reply could be is not read to its end.
  streamNextEdit(": " + std::string(9 * 1024 * 1024, 'x') + "\nevent: done\ndata: {}\n");
  // The long line is only a comment and a done event follows it, so without a limit on line length
  // this would be an empty suggestion, not a failure.
  EXPECT_EQ(edit(), failure("too_large"));
}

TEST_F(EditTest, PathsAreAppendedToTheServersOwnPath) {
  // All three bases must lead to the same path: trailing slashes are dropped before the API path
  // is added, and the query and fragment of the server address are left out.
  for (const std::string base : {"/base", "/base/", "/base//"}) {
    SCOPED_TRACE(base);
    share({{"server", service().url() + base + "?q=1#f"}, {"token", token()}});
    streamNextEdit("event: delta\ndata: {\"t\":\"ok\"}\nevent: done\ndata: {}\n",
                   "/base/api/v1/ai/edit");
    // The queued answer waits only at the /base path, so receiving "ok" shows that the request
    // arrived there.
    EXPECT_EQ(edit(), suggestion("ok", "", "", 0));
  }
  EXPECT_EQ(requestsTo("/base/api/v1/ai/edit").size(), 3u);
  for (const auto& request : requestsTo("/base/api/v1/ai/edit")) EXPECT_EQ(request["query"], "");
}

}  // namespace
}  // namespace tvn::testing
