/*
 * Checks how loosely typed JSON from the page becomes typed values in the host, and which words
 * the host uses for the page's panels, tools and blocks. Tables pair a JSON body with the value
 * expected from wire::message() or wire::storeRequest(), and the readers of page answers are
 * checked one by one. An unknown type or op rejects the whole body, whereas a missing or mistyped
 * field mostly falls back to a default. A malformed uid is treated by its use: a message loses the
 * uid, a storage request is refused.
 */
#include "model/page_wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace tvn {
namespace {

// Has the accepted form: twelve characters, with "l" skipped because it is not in the alphabet.
const std::string kUid = "abcdefghijkm";

// A row of the message table. An expected value of nullopt means that the message is dropped
// whole; "what" names the row when it fails.
struct MessageCase {
  const char* what;
  Json body;
  std::optional<PageMessage> expected;
};

// Only an unknown or missing type, or a body that is not an object, drops a message. Otherwise bad
// fields are replaced one by one: a numeric uid counts as none, and a flag is true only for a JSON
// true, so "yes" reads as false. Unknown extra fields are ignored.
TEST(PageWire, ReadsEveryMessageAndDropsMalformedOnes) {
  // Counts are cut to whole numbers and kept from 0 up to the largest int64: 12.9 gives 12, 1e300
  // gives the maximum, -5 gives 0, and the text "3" is not parsed but gives 0. A list with one
  // element that is not text is given up entirely. For commands this differs from an empty list:
  // an empty list says the page takes none, while a bad or absent one leaves the value unset.
  const std::vector<MessageCase> cases = {
      {"html", {{"type", "html"}}, msg::Html{}},
      {"script", {{"type", "script"}}, msg::Script{}},
      {"ready with uid", {{"type", "ready"}, {"uid", kUid}}, msg::Ready{kUid}},
      {"ready without uid", {{"type", "ready"}}, msg::Ready{}},
      {"ready with a numeric uid", {{"type", "ready"}, {"uid", 7}}, msg::Ready{}},
      {"loaded", {{"type", "loaded"}, {"extra", true}}, msg::Loaded{}},
      {"stats",
       {{"type", "stats"},
        {"title", "T"},
        {"hint", "H"},
        {"words", 12.9},
        {"sel", 2},
        {"chars", 1e300},
        {"minutes", "3"}},
       msg::Stats{"T", "H", 12, 2, std::numeric_limits<int64_t>::max(), 0}},
      {"stats of a draft",
       {{"type", "stats"}, {"uid", "abcdefghijk2"}, {"words", 3}},
       msg::Stats{"", "", 3, 0, 0, 0, "abcdefghijk2"}},
      {"stats empty", {{"type", "stats"}}, msg::Stats{}},
      {"stats with negative counts",
       {{"type", "stats"}, {"words", -5}, {"sel", -1}, {"chars", -1e300}, {"minutes", std::numeric_limits<int64_t>::min()}},
       msg::Stats{}},
      {"sync",
       {{"type", "sync"}, {"uid", kUid}, {"state", "syncing"}, {"here", {"web", "mac"}}},
       msg::Sync{kUid, "syncing", {"web", "mac"}}},
      {"sync with a mixed here",
       {{"type", "sync"}, {"uid", kUid}, {"here", {"web", 1}}},
       msg::Sync{kUid, std::nullopt, {}}},
      {"merged", {{"type", "merged"}}, msg::Merged{}},
      {"merged keeping both",
       {{"type", "merged"}, {"uid", kUid}, {"both", true}},
       msg::Merged{kUid, true}},
      {"restored", {{"type", "restored"}}, msg::Restored{}},
      {"gone", {{"type", "gone"}, {"uid", kUid}, {"edits", true}}, msg::Gone{kUid, true}},
      {"gone with edits not a flag",
       {{"type", "gone"}, {"uid", kUid}, {"edits", "yes"}},
       msg::Gone{kUid, false}},
      {"synced", {{"type", "synced"}, {"uid", kUid}}, msg::Synced{kUid}},
      {"quota", {{"type", "quota"}, {"quota", {{"limit", 5}}}}, msg::Quota{Json{{"limit", 5}}}},
      {"quota not an object", {{"type", "quota"}, {"quota", 5}}, msg::Quota{}},
      {"typing", {{"type", "typing"}}, msg::Typing{}},
      {"open", {{"type", "open"}, {"path", "/pricing"}}, msg::Open{"/pricing"}},
      {"pencil", {{"type", "pencil"}}, msg::Pencil{}},
      {"panel", {{"type", "panel"}, {"kind", "ask"}}, msg::Panel{"ask"}},
      {"panel closed", {{"type", "panel"}, {"kind", nullptr}}, msg::Panel{}},
      {"exitFocus", {{"type", "exitFocus"}}, msg::ExitFocus{}},
      {"focus", {{"type", "focus"}, {"on", true}}, msg::Focus{true}},
      {"focus without on", {{"type", "focus"}}, msg::Focus{false}},
      {"sessionSettings",
       {{"type", "sessionSettings"}, {"json", "{}"}},
       msg::SessionSettings{"{}"}},
      {"logPending", {{"type", "logPending"}, {"json", 3}}, msg::LogPending{}},
      {"reading", {{"type", "reading"}, {"on", true}}, msg::Reading{true}},
      {"reading failed",
       {{"type", "reading"}, {"on", false}, {"failed", "synthesis-failed"}},
       msg::Reading{false, "synthesis-failed"}},
      {"commands",
       {{"type", "commands"}, {"takes", {"pencil", "panel.outline"}}},
       msg::Commands{std::vector<std::string>{"pencil", "panel.outline"}}},
      {"commands taking none",
       {{"type", "commands"}, {"takes", Json::array()}},
       msg::Commands{std::vector<std::string>{}}},
      {"commands with a mixed list",
       {{"type", "commands"}, {"takes", {"pencil", 3}}},
       msg::Commands{}},
      {"commands without a list", {{"type", "commands"}}, msg::Commands{}},
      {"saveFile",
       {{"type", "saveFile"}, {"name", "a.txt"}, {"text", ""}},
       msg::SaveFile{"a.txt", ""}},
      {"log", {{"type", "log"}, {"message", "hi"}}, msg::Log{"hi"}},
      {"log without message", {{"type", "log"}}, msg::Log{""}},
      {"unknown type", {{"type", "explode"}}, std::nullopt},
      {"numeric type", {{"type", 7}}, std::nullopt},
      {"no type", {{"kind", "typing"}}, std::nullopt},
      {"not an object", "typing", std::nullopt},
      {"a list", Json::array({"type", "ready"}), std::nullopt},
      {"null", nullptr, std::nullopt},
  };
  // Compares the kind of message as well as its fields. EXPECT lets the remaining rows run after a
  // failure.
  for (const auto& c : cases) EXPECT_EQ(wire::message(c.body), c.expected) << c.what;
}

// Here nullopt means that the request is refused, so nothing in it is carried out under default
// values.
struct RequestCase {
  const char* what;
  Json body;
  std::optional<StoreRequest> expected;
};

// A uid that is absent or not text becomes an empty string and the request still goes through; a
// text of the wrong form is refused, as the next test shows. Missing numbers become 0, and a
// language that is not text becomes none.
TEST(PageWire, ReadsEveryStorageRequestAndRefusesMalformedOnes) {
  // "AQID" is the Base64 form of the bytes 1, 2, 3. The flag tells that data was sent, and the
  // second member holds what it decoded to.
  const PageBytes bytes123{true, Bytes{1, 2, 3}};
  // Data that was sent but cannot be decoded, such as "AQ ID" with its space, stays distinct from
  // data that was not sent or was not text, which gives an empty PageBytes.
  const PageBytes undecodable{true, std::nullopt};
  const std::vector<RequestCase> cases = {
      {"get", {{"op", "get"}, {"uid", kUid}}, op::Get{kUid}},
      {"get without uid", {{"op", "get"}}, op::Get{""}},
      {"get with a numeric uid", {{"op", "get"}, {"uid", 5}}, op::Get{""}},
      {"save",
       {{"op", "save"},
        {"uid", kUid},
        {"state", "AQID"},
        {"title", "T"},
        {"plain", "P"},
        {"y_seq", 4},
        {"snap_seq", 3},
        {"words", 2},
        {"lang", "en"}},
       op::Save{kUid, bytes123, "T", "P", 4, 3, 2, "en"}},
      {"save with a negative word count",
       {{"op", "save"}, {"uid", kUid}, {"words", -5}},
       op::Save{kUid}},
      {"save with bad Base64",
       {{"op", "save"}, {"uid", kUid}, {"state", "AQ ID"}, {"lang", 1}},
       op::Save{kUid, undecodable, "", "", 0, 0, 0, std::nullopt}},
      {"save without state", {{"op", "save"}, {"uid", kUid}}, op::Save{kUid}},
      {"onServer", {{"op", "onServer"}, {"uid", kUid}}, op::OnServer{kUid}},
      {"pending.add",
       {{"op", "pending.add"}, {"uid", kUid}, {"client", "c"}, {"cs", 9}, {"data", "AQID"}},
       op::PendingAdd{kUid, "c", 9, bytes123}},
      {"pending.add without data",
       {{"op", "pending.add"}, {"uid", kUid}, {"client", "c"}},
       op::PendingAdd{kUid, "c", 0, {}}},
      {"pending.ack",
       {{"op", "pending.ack"}, {"uid", kUid}, {"client", "c"}, {"upTo", 3}},
       op::PendingAck{kUid, "c", 3}},
      {"pending.clear",
       {{"op", "pending.clear"}, {"uid", kUid}, {"client", "c"}, {"cs", 2}},
       op::PendingClear{kUid, "c", 2}},
      {"pending.list", {{"op", "pending.list"}, {"uid", kUid}}, op::PendingList{kUid}},
      {"base.set",
       {{"op", "base.set"},
        {"uid", kUid},
        {"client", "c"},
        {"data", "AQID"},
        {"seq", 7},
        {"except", "e"}},
       op::BaseSet{kUid, "c", bytes123, 7, "e"}},
      {"base.set with data not text",
       {{"op", "base.set"}, {"uid", kUid}, {"data", 12}},
       op::BaseSet{kUid, "", {}, 0, ""}},
      {"base.list", {{"op", "base.list"}, {"uid", kUid}}, op::BaseList{kUid}},
      {"recovered.done", {{"op", "recovered.done"}, {"uid", kUid}}, op::RecoveredDone{kUid}},
      {"unknown op", {{"op", "drop.everything"}, {"uid", kUid}}, std::nullopt},
      {"numeric op", {{"op", 3}}, std::nullopt},
      {"no op", {{"uid", kUid}}, std::nullopt},
      {"not an object", Json::array(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(wire::storeRequest(c.body), c.expected) << c.what;
}

// Uids name rows and go into request paths: only the uid form gets through, in every
// message and request that carries one.
TEST(PageWire, UidsThatAreNotUidsNeverGetThrough) {
  // Besides path pieces, the list holds near misses: eleven and thirteen characters, and twelve
  // with one outside the alphabet. The accented letter takes two bytes in UTF-8, so that entry is
  // twelve bytes long though only eleven characters. The final newline catches a check that stops
  // at the end of a line.
  const std::vector<Json> notUids = {"/",
                                     "..",
                                     "../../etc/x",
                                     "abcdefghijk",
                                     "abcdefghijkmn",
                                     "abcdefghijk1",
                                     "abcdefghijkl",  // "l" is not in the alphabet
                                     "abcdefghijk/",
                                     "abcdefghij\u00e9",
                                     "abcdefghijk\n"};
  for (const auto& uid : notUids) {
    // The same ten ops that the request table accepts. The names are written out by hand, so a new
    // op that carries a uid has to be added here too.
    for (const char* name :
         {"get", "save", "onServer", "pending.add", "pending.ack", "pending.clear", "pending.list",
          "base.set", "base.list", "recovered.done"}) {
      // One body serves all the ops: fields an op does not use are ignored, and state and data are
      // valid Base64, so only the uid can cause the refusal.
      Json body{{"op", name}, {"uid", uid}, {"state", "AQID"}, {"data", "AQID"}};
      EXPECT_EQ(wire::storeRequest(body), std::nullopt) << name << " " << uid;
    }
    // Messages still arrive but without the uid, as if the page had sent none.
    EXPECT_EQ(wire::message({{"type", "ready"}, {"uid", uid}}), PageMessage(msg::Ready{}));
    EXPECT_EQ(wire::message({{"type", "sync"}, {"uid", uid}}), PageMessage(msg::Sync{}));
    // The other fields survive the loss of the uid: the edits flag is still true.
    EXPECT_EQ(wire::message({{"type", "gone"}, {"uid", uid}, {"edits", true}}),
              PageMessage(msg::Gone{std::nullopt, true}));
    EXPECT_EQ(wire::message({{"type", "synced"}, {"uid", uid}}), PageMessage(msg::Synced{}));
  }
}

// The readers take an optional value, where nullopt stands for no answer from the page, and they
// return nullopt when the answer cannot be used.
TEST(PageWire, ReadsThePageAnswersToCalls) {
  EXPECT_EQ(wire::exportReply(Json{{"text", "t"}, {"html", "<p>"}}),
            (PageExport{.text = "t", .html = "<p>"}));
  // A field of the wrong type is left out without spoiling the others, and the Base64 text is
  // passed on undecoded.
  EXPECT_EQ(wire::exportReply(Json{{"base64", "AQ=="}, {"text", 3}}),
            (PageExport{.base64 = "AQ=="}));
  EXPECT_EQ(wire::exportReply(Json::array({1, 2})), std::nullopt);
  EXPECT_EQ(wire::exportReply(std::nullopt), std::nullopt);

  EXPECT_EQ(wire::duplicateReply(
                Json{{"json", "{}"}, {"title", "T"}, {"plain", "P"}, {"words", 3}, {"lang", "de"}}),
            (PageDuplicate{"{}", "T", "P", 3, "de"}));
  // Only the json text is required. The other fields fall back as in messages: -5 words become 0,
  // and a numeric language becomes none.
  EXPECT_EQ(wire::duplicateReply(Json{{"json", "{}"}, {"words", -5}}),
            (PageDuplicate{"{}", "", "", 0, std::nullopt}));
  EXPECT_EQ(wire::duplicateReply(Json{{"json", "{}"}, {"lang", 5}}),
            (PageDuplicate{"{}", "", "", 0, std::nullopt}));
  // A valid title does not help when json is not text: the whole answer is refused.
  EXPECT_EQ(wire::duplicateReply(Json{{"json", 1}, {"title", "T"}}), std::nullopt);
  EXPECT_EQ(wire::duplicateReply(Json("text")), std::nullopt);

  EXPECT_EQ(wire::markdownReply(Json{{"text", "# M"}, {"title", "M"}}), (PageMarkdown{"# M", "M"}));
  // Here text is the required field, so a title alone is no answer.
  EXPECT_EQ(wire::markdownReply(Json{{"title", "M"}}), std::nullopt);

  EXPECT_EQ(wire::objectReply(Json{{"scroll", 1}}), (Json{{"scroll", 1}}));
  EXPECT_EQ(wire::objectReply(Json::array()), std::nullopt);

  EXPECT_TRUE(wire::trueReply(Json(true)));
  // Values that other languages treat as true, such as 1, "true" or an empty object, do not count;
  // only the JSON value true does.
  for (const Json& other : {Json(false), Json(1), Json("true"), Json::object()})
    EXPECT_FALSE(wire::trueReply(other)) << other.dump();
  EXPECT_FALSE(wire::trueReply(std::nullopt));
}

// The host writes these words into page expressions, so each must be a plain word that can
// never become script in the page.
TEST(PageWire, NamesThePanelsToolsAndKindsByPlainWords) {
  // Words are gathered in a fixed order, panels, then tools, then block kinds, because the whole
  // list is compared at once below.
  std::vector<std::string_view> words;
  for (auto panel :
       {PagePanel::ask, PagePanel::review, PagePanel::read, PagePanel::outline, PagePanel::history})
    words.push_back(wire::name(panel));
  for (auto tool : {PageTool::session, PageTool::rest, PageTool::aloud, PageTool::grid,
                    PageTool::proof, PageTool::plans})
    words.push_back(wire::name(tool));
  for (auto kind : {BlockKind::text, BlockKind::h1, BlockKind::h2, BlockKind::h3, BlockKind::bullet,
                    BlockKind::numbered, BlockKind::todo, BlockKind::quote, BlockKind::code})
    words.push_back(wire::name(kind));
  // Written out as literals so that a changed word fails here: 5 panels, 6 tools and 9 kinds give
  // 20 words. A new value must be added both to its loop above and to this list.
  EXPECT_EQ(words, (std::vector<std::string_view>{
                       "ask",   "review", "read",     "outline", "history", "session", "rest",
                       "aloud", "grid",   "proof",    "plans",   "text",    "h1",      "h2",
                       "h3",    "bullet", "numbered", "todo",    "quote",   "code"}));
  // Checks the rule itself, apart from the exact words. The test for an empty word is needed
  // because all_of() is true for an empty range.
  for (auto word : words)
    EXPECT_TRUE(!word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
      // Plain ranges do not depend on the locale, and they shut out upper case, quotes, spaces,
      // punctuation and bytes beyond ASCII.
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    })) << word;
}

}  // namespace
}  // namespace tvn
