// The message protocol, driven through the built host as a browser drives it: malformed
// framing and messages, "state" with every kind of shared file, messages while signed out,
// and the check of the calling extension.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bounded_json.h"
#include "host_fixture.h"
#include "native_messaging.h"

namespace tvn::testing {
namespace {

using nlohmann::json;

// Runs the built host once for each message and compares its whole reply with the expected JSON.
// The tests build input with framed, lengthOnly and nested, send it through the fixture's senders,
// and pass the finished run to replyOf, which also expects exit status 0, so refused input must
// end as normally as accepted input. The answer to "state" depends on the file in the fixture's
// folder, so a test that expects a signed-in reply shares one first.
const json kInvalid = {{"ok", false}, {"code", "invalid"}, {"message", ""}};
const json kSignedOut = {{"signedIn", false}, {"name", ""}};

// Gives the length prefix without a body, so that a case can promise a different number of bytes
// than it sends.
std::string lengthOnly(uint32_t length) {
  std::string out(sizeof length, '\0');
  std::memcpy(out.data(), &length, sizeof length);
  return out;
}

// `depth` objects, each `opening` with the next as the value of its last key.
std::string nested(const std::string& opening, int depth) {
  // Each opening ends just after a key's colon, and the 1 fills the innermost one: opening {"x":
  // with depth 2 gives {"x":{"x":1}}.
  std::string text;
  for (int i = 0; i < depth; ++i) text += opening;
  text += "1";
  text.append(static_cast<size_t>(depth), '}');
  return text;
}

std::string upper(std::string text) {
  // toupper is undefined for a negative char, so each byte goes through unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// One row of the table: `what` labels a failure, and the input is raw bytes, so a row can also
// break the framing itself.
struct MessageCase {
  const char* what;
  std::string input;  // the bytes on standard input
  json reply;
};

class MessagesTest : public HostTest {};

// Nothing is shared here, so a valid "state" reads as signed out. An "edit" without its fields
// gets "signed_out" rather than "invalid": the missing sign-in is reported ahead of the missing
// fields.
TEST_F(MessagesTest, EveryMessageGetsItsReplyWithNoSignIn) {
  const json edit = {{"type", "edit"}, {"action", "fix"}, {"text", "hello"}};
  const json outcome = {{"type", "outcome"}, {"event", 3}, {"outcome", "accepted"}};
  // The literal with \xff is split because the "a" that follows is a hex digit and would be taken
  // into the escape. "\x10\x00" is built with its size, 2, since a plain C string would end at the
  // zero byte. In "a cut-off body" the prefix promises 100 bytes and 16 follow before the input
  // closes.
  const std::vector<MessageCase> cases = {
      {"no type", framed(R"({"text":"x"})"), kInvalid},
      {"type is a number", framed(R"({"type":5})"), kInvalid},
      {"type is null", framed(R"({"type":null})"), kInvalid},
      {"type in other case", framed(R"({"type":"State"})"), kInvalid},
      {"unknown type", framed(R"({"type":"ping"})"), kInvalid},
      {"empty object", framed("{}"), kInvalid},
      {"array around a message", framed(R"([{"type":"state"}])"), kInvalid},
      {"a string", framed(R"("state")"), kInvalid},
      {"not JSON", framed("type=state"), kInvalid},
      {"not UTF-8",
       framed("{\"type\":\"st\xff"
              "ate\"}"),
       kInvalid},
      {"deeply nested", framed(std::string(200000, '[') + std::string(200000, ']')), kInvalid},
      {"deeply nested inside a message", framed(nested(R"({"type":"state","x":)", 200000)),
       kInvalid},
      {"nested past the limit", framed(nested(R"({"type":"state","x":)", kMaxJsonDepth + 1)),
       kInvalid},
      {"nothing at all", "", kInvalid},
      {"a cut-off length", std::string("\x10\x00", 2), kInvalid},
      {"a cut-off body", lengthOnly(100) + R"({"type":"state"})", kInvalid},
      {"zero length", lengthOnly(0), kInvalid},
      {"longer than the limit", lengthOnly(NativeMessaging::kMaxMessage + 1) + "{}", kInvalid},
      {"longest length", lengthOnly(UINT32_MAX), kInvalid},
      {"state", framed(R"({"type":"state"})"), kSignedOut},
      {"state with other fields", framed(R"({"type":"state","x":[1,2]})"), kSignedOut},
      {"edit while signed out",
       framed(edit.dump()),
       {{"ok", false}, {"code", "signed_out"}, {"message", ""}}},
      {"invalid edit while signed out",
       framed(R"({"type":"edit"})"),
       {{"ok", false}, {"code", "signed_out"}, {"message", ""}}},
      {"outcome while signed out", framed(outcome.dump()), {{"ok", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(replyOf(sendRaw(c.input)), c.reply);
  }
}

TEST_F(MessagesTest, AMessageNestedAFewLevelsIsRead) {
  share({{"server", "https://tavrin.example"}, {"token", "t"}, {"name", "Ann"}});
  // Exactly kMaxJsonDepth objects must still be read, while the table above refuses one more;
  // together they fix the limit on both sides.
  EXPECT_EQ(replyOf(sendRaw(framed(nested(R"({"type":"state","x":)", kMaxJsonDepth)))),
            (json{{"signedIn", true}, {"name", "Ann"}}));
}

TEST_F(MessagesTest, AMessageThatStopsArrivingIsInvalid) {
  // The browser keeps the pipe open; what it promised never comes.
  shortenDeadlines(300);
  // The input never ends in these runs, so only the host's own deadline can finish them. A host
  // that waited on would be killed by runHost, and the status of -1 would fail replyOf.
  for (const auto& [what, input] : std::vector<std::pair<const char*, std::string>>{
           {"a body shorter than its length", lengthOnly(100) + R"({"type":"state"})"},
           {"half a length", std::string("\x10\x00", 2)},
           {"nothing", ""}}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(replyOf(sendHoldingInput(input)), kInvalid);
  }
}

TEST_F(MessagesTest, AMessageAtTheSizeLimitIsRead) {
  std::string body = R"({"type":"state"})";
  // Spaces after a JSON value are allowed, so the padding brings the body to exactly kMaxMessage
  // bytes without changing the message.
  body.resize(NativeMessaging::kMaxMessage, ' ');
  share({{"server", "https://tavrin.example"}, {"token", "t"}, {"name", "Ann"}});
  EXPECT_EQ(replyOf(sendRaw(framed(body))), (json{{"signedIn", true}, {"name", "Ann"}}));
}

// The text is the file's raw content, so a row can hold something that is not JSON.
struct FileCase {
  const char* what;
  std::string text;
  json reply;
};

TEST_F(MessagesTest, StateReadsEveryKindOfSharedFile) {
  const json signedIn = {{"signedIn", true}, {"name", "Ann"}};
  const json nameless = {{"signedIn", true}, {"name", ""}};
  // The json parameter lets each row write nested braces, which become an object because every
  // inner pair starts with a string.
  auto file = [](json object) { return object.dump(); };
  const std::vector<FileCase> cases = {
      {"complete", file({{"server", "https://tavrin.example"}, {"token", "t"}, {"name", "Ann"}}),
       signedIn},
      {"loopback http", file({{"server", "http://127.0.0.1:9"}, {"token", "t"}, {"name", "Ann"}}),
       signedIn},
      {"loopback IPv6", file({{"server", "http://[::1]:9/"}, {"token", "t"}, {"name", "Ann"}}),
       signedIn},
      {"other keys",
       file({{"server", "https://a.example"}, {"token", "t"}, {"name", "Ann"}, {"extra", {1, 2}}}),
       signedIn},
      {"no name", file({{"server", "https://a.example"}, {"token", "t"}}), nameless},
      {"name is a number", file({{"server", "https://a.example"}, {"token", "t"}, {"name", 42}}),
       nameless},
      {"empty token", file({{"server", "https://a.example"}, {"token", ""}, {"name", "Ann"}}),
       kSignedOut},
      {"token is a number", file({{"server", "https://a.example"}, {"token", 7}}), kSignedOut},
      {"no token", file({{"server", "https://a.example"}, {"name", "Ann"}}), kSignedOut},
      {"empty server", file({{"server", ""}, {"token", "t"}, {"name", "Ann"}}), kSignedOut},
      {"no server", file({{"token", "t"}, {"name", "Ann"}}), kSignedOut},
      {"server not a URL", file({{"server", "not a url"}, {"token", "t"}}), kSignedOut},
      {"plain http elsewhere", file({{"server", "http://tavrin.example"}, {"token", "t"}}),
       kSignedOut},
      {"plain http by name", file({{"server", "http://localhost:9"}, {"token", "t"}}), nameless},
      {"other scheme", file({{"server", "ftp://127.0.0.1/"}, {"token", "t"}}), kSignedOut},
      {"password in the address", file({{"server", "https://u:p@tavrin.example"}, {"token", "t"}}),
       kSignedOut},
      {"empty object", "{}", kSignedOut},
      {"an array", R"([{"server":"https://a.example","token":"t"}])", kSignedOut},
      {"not JSON", "server=https://a.example", kSignedOut},
      {"empty file", "", kSignedOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is truncated on writing, so each row fully replaces the one before it.
    shareText(c.text);
    EXPECT_EQ(send({{"type", "state"}}), c.reply);
  }
}

TEST_F(MessagesTest, TheFileIsReadAnewForEveryMessage) {
  share({{"server", "https://tavrin.example"}, {"token", "t"}, {"name", "Ann"}});
  // Every send starts a new host process, so the second reply must follow the file as it stands
  // then, and removing the file must sign the user out.
  EXPECT_EQ(send({{"type", "state"}}), (json{{"signedIn", true}, {"name", "Ann"}}));
  share({{"server", "https://tavrin.example"}, {"token", "t"}, {"name", "Bo"}});
  EXPECT_EQ(send({{"type", "state"}}), (json{{"signedIn", true}, {"name", "Bo"}}));
  std::filesystem::remove(sharedFile());
  EXPECT_EQ(send({{"type", "state"}}), kSignedOut);
}

TEST_F(MessagesTest, OnlyTheAllowedExtensionsAreAnswered) {
  share({{"server", "https://tavrin.example"}, {"token", "t"}, {"name", "Ann"}});
  const std::string state = framed(R"({"type":"state"})");
  const json answered = {{"signedIn", true}, {"name", "Ann"}};
  // A Chromium caller is named by its origin alone; the Firefox loop below passes a manifest path
  // and then the id.
  for (const auto& origin : ids().chromiumOrigins) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(replyOf(sendBytes(state, {origin})), answered);
  }
  for (const auto& id : ids().firefoxIds) {
    SCOPED_TRACE(id);
    EXPECT_EQ(replyOf(sendBytes(state, {(root() / "manifest.json").string(), id})), answered);
  }
  // Most rows are near misses, which show that the match is exact: a missing final slash, changed
  // case or a missing manifest path is enough for refusal. The upper-case row needs an id that
  // contains a lower-case letter, or it would equal the allowed one.
  const std::vector<std::pair<const char*, std::vector<std::string>>> refused = {
      {"no arguments", {}},
      {"another Chromium extension", {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}},
      {"an allowed origin without its slash",
       {ids().chromiumOrigins.at(0).substr(0, ids().chromiumOrigins.at(0).size() - 1)}},
      {"another Firefox extension", {(root() / "manifest.json").string(), "other@example.com"}},
      {"the Firefox id alone", {ids().firefoxIds.at(0)}},
      {"the Firefox id in other case",
       {(root() / "manifest.json").string(), upper(ids().firefoxIds.at(0))}},
  };
  for (const auto& [what, args] : refused) {
    SCOPED_TRACE(what);
    HostRun run = sendBytes(state, args);
    EXPECT_EQ(replyOf(run), kInvalid);
    // A refused caller gets the same reply as a malformed message, so the line on standard error
    // is what tells the two apart.
    EXPECT_NE(run.err.find("[tvn] "), std::string::npos);
  }
}

TEST_F(MessagesTest, StandardOutputCarriesOnlyTheReply) {
  HostRun run = sendRaw(framed("not json"));
  ASSERT_TRUE(run.exitedCleanly());
  // reply() gives null unless the output is exactly one frame, so a single stray byte would fail
  // this comparison.
  EXPECT_EQ(run.reply(), kInvalid);
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace tvn::testing
