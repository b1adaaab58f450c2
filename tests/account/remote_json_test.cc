// Decoding the service's change-feed entries: defaults, types and exact clocks.
#include "account/remote_json.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/diag.h"

namespace tvn {
namespace {

using Json = nlohmann::json;

// The numbers are chosen so that a mix-up shows: pin_rank is negative, and the clocks after
// pinned_clock are 2, 3, 4, 5 and 7. A decoder that read pin_rank_clock into the deleted clock
// would give 2 where 3 is expected.
TEST(RemoteJsonTest, DocTakesEveryKeyWithExactClocks) {
  // 2^53 + 1 has no exact double; it must survive as an integer.
  auto entry = Json::parse(R"({
    "uid": "abcdefghjkmn", "title": "T", "words": 12, "y_seq": 9007199254740993,
    "pinned": true, "pinned_clock": 9007199254740993, "pin_rank": -4, "pin_rank_clock": 2,
    "deleted": false, "deleted_clock": 3, "archived": true, "archived_clock": 4,
    "folder": "f2345678abcd", "folder_clock": 5, "folder_rank": 6, "folder_rank_clock": 7,
    "updated_at": "2024-05-01T10:00:00Z", "created_at": "2024-04-01T10:00:00+02:00"})");
  // Filled by position, so these values must follow the order in which RemoteDoc declares its
  // members; a member added in the middle shifts all that come after it. A clock that passed
  // through a double would arrive as 9007199254740992, one less than the value here.
  RemoteDoc expected{"abcdefghjkmn",
                     "T",
                     12,
                     9007199254740993,
                     true,
                     9007199254740993,
                     -4,
                     2,
                     false,
                     3,
                     true,
                     4,
                     "f2345678abcd",
                     5,
                     6,
                     7,
                     "2024-05-01T10:00:00Z",
                     "2024-04-01T10:00:00+02:00"};
  // The decoder returns an optional, and an empty one is unequal to any RemoteDoc. An entry that
  // was wrongly skipped therefore fails here without being dereferenced.
  EXPECT_EQ(remoteDocFromJson(entry), expected);
}

// Absent and null must read alike: words and pinned are missing from the entry, while title,
// folder and updated_at are null. The uid is the one key that the last two checks still supply.
TEST(RemoteJsonTest, AbsentOrNullKeysTakeDefaults) {
  auto entry = Json::parse(R"({
    "uid": "abcdefghjkmn", "title": null, "pin_rank": 3.0, "folder": null,
    "updated_at": null})");
  auto d = remoteDocFromJson(entry);
  // Stops the test if the entry was skipped, since the lines below dereference the result.
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "");
  EXPECT_EQ(d->words, 0);
  EXPECT_FALSE(d->pinned);
  EXPECT_EQ(d->pinRank, 3);  // a whole number written as a float
  EXPECT_EQ(d->folder, std::nullopt);
  EXPECT_EQ(d->updatedAt, std::nullopt);
  // The designated initialiser leaves every other member at the struct's own default, so this ties
  // the decoder's defaults to those of RemoteFolder. A decoder that filled an absent key with
  // anything else would fail here.
  EXPECT_EQ(remoteFolderFromJson(Json{{"uid", "u"}}), (RemoteFolder{.uid = "u"}));
  EXPECT_EQ(remoteNoteFromJson(Json{{"uid", "u"}}), (RemoteNote{.uid = "u"}));
}

// A value of the wrong type is no value the service meant: merged as a default it would make
// a blank note of 1970, an unfiled draft or a clock that never wins. The entry is left out.
TEST(RemoteJsonTest, AnEntryWithAMistypedKeyIsSkippedAndLogged) {
  // The kind picks the decoder and logged is a piece of the line it must write. The key names keep
  // their quotation marks, so that a complaint about "folder_clock" does not pass for one about
  // "folder".
  struct Case {
    const char* kind;
    const char* entry;
    const char* logged;
  } cases[] = {
      {"note", R"({"uid": "u", "body": 5, "at": 1})", "\"body\""},
      {"note", R"({"uid": "u", "body": "b", "at": "2024-05-01"})", "\"at\""},
      {"note", R"({"uid": "u", "done": 1})", "\"done\""},
      {"doc", R"({"uid": "u", "title": ["T"]})", "\"title\""},
      {"doc", R"({"uid": "u", "words": "12"})", "\"words\""},
      {"doc", R"({"uid": "u", "pinned": 1})", "\"pinned\""},
      {"doc", R"({"uid": "u", "pinned_clock": 1.5})", "\"pinned_clock\""},
      {"doc", R"({"uid": "u", "folder_clock": 18446744073709551615})", "\"folder_clock\""},
      {"doc", R"({"uid": "u", "folder": 7})", "\"folder\""},
      {"doc", R"({"uid": "u", "updated_at": 1714557600})", "\"updated_at\""},
      {"doc", R"({"uid": 42})", "no text \"uid\""},
      {"doc", R"([])", "not an object"},
      {"folder", R"({"uid": "u", "name": {}})", "\"name\""},
      {"folder", R"({"uid": "u", "manual": "yes"})", "\"manual\""},
      {"folder", R"({"name": "N"})", "no text \"uid\""},
  };
  // Two clocks here are numbers and still mistyped. 1.5 is no whole number, unlike the 3.0
  // accepted above, and 18446744073709551615 is 2^64 - 1, which a plain cast to a signed 64-bit
  // integer would turn into -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    std::vector<std::string> lines;
    // The sink holds a reference to this round's vector, so it must be taken out again before the
    // round ends.
    auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
    const Json entry = Json::parse(c.entry);
    const std::string kind = c.kind;
    // Any kind other than "note" and "folder" goes to the document decoder, so a new kind in the
    // table needs a branch here.
    bool skipped = kind == "note"     ? !remoteNoteFromJson(entry)
                   : kind == "folder" ? !remoteFolderFromJson(entry)
                                      : !remoteDocFromJson(entry);
    // Put back before the first assertion: ASSERT_EQ returns from the test at once, and a sink
    // left in place would then write into a destroyed vector.
    setDiagSink(std::move(previous));
    EXPECT_TRUE(skipped);
    // Exactly one line for each skipped entry, neither silence nor one line per key. The assertion
    // also guards lines[0] below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("skipped a remote"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
}

TEST(RemoteJsonTest, FolderAndNote) {
  // The four clocks are 1, 3, 4 and 5, and sort_key is -2, so a clock read from the wrong key or a
  // lost sign changes the result.
  auto folder = Json::parse(R"({"uid": "u", "name": "N", "name_clock": 1, "sort_key": -2,
    "sort_clock": 3, "deleted": true, "deleted_clock": 4, "manual": true, "manual_clock": 5})");
  EXPECT_EQ(remoteFolderFromJson(folder), (RemoteFolder{"u", "N", 1, -2, 3, true, 4, true, 5}));
  auto note = Json::parse(R"({"uid": "u", "body": "B", "body_clock": 1, "decision": true,
    "decision_clock": 2, "reversed": true, "reversed_clock": 3, "deleted": false,
    "deleted_clock": 4, "at": 1714557600000, "tz": "Europe/Paris", "line": "L",
    "line_clock": 5, "done": true, "done_clock": 6})");
  // The time is far above 2^32, so a decoder that narrowed it to 32 bits would fail. The six
  // clocks run from 1 to 6 in the order of the keys, which shows two of them swapped.
  EXPECT_EQ(remoteNoteFromJson(note), (RemoteNote{"u", "B", 1, true, 2, true, 3, false, 4,
                                                  1714557600000, "Europe/Paris", "L", 5, true, 6}));
}

// Values of the right type but out of range are held in range, not stored as sent.
TEST(RemoteJsonTest, ValuesOutOfRangeAreHeldInRange) {
  // Plain ASCII, so bytes and characters agree and the expected name is simply the first 120
  // bytes.
  const std::string longName(100000, 'n');
  // The text tells ways of counting apart. The first accent is a separate code point after its e,
  // so a cut at 120 code points would keep the e and lose the accent, and a cut at 120 bytes would
  // do the same. Only counting whole visible characters keeps both.
  const std::string accents = std::string(119, 'a') + "e\u0301\u00e9\u00e9";
  // Each predicate decodes the entry itself and dereferences the result unchecked, so it relies on
  // the entry being accepted: an out-of-range value changes one field and must not make the
  // decoder skip the entry. Strings with a NUL byte are built with an explicit length, because a
  // bare literal would end at the first NUL.
  struct Case {
    const char* what;
    Json entry;
    std::function<bool(const Json&)> held;
  } cases[] = {
      {"a negative word count is none", Json{{"uid", "u"}, {"words", -5}},
       [](const Json& e) { return remoteDocFromJson(e)->words == 0; }},
      {"the lowest word count is none", Json{{"uid", "u"}, {"words", INT64_MIN}},
       [](const Json& e) { return remoteDocFromJson(e)->words == 0; }},
      {"a zone of 2,000 characters is left out",
       Json{{"uid", "u"}, {"tz", "Europe/" + std::string(1993, 'x')}},
       [](const Json& e) { return remoteNoteFromJson(e)->tz.empty(); }},
      {"an unknown zone is left out", Json{{"uid", "u"}, {"tz", "Mars/Olympus_Mons"}},
       [](const Json& e) { return remoteNoteFromJson(e)->tz.empty(); }},
      {"a custom offset is no zone", Json{{"uid", "u"}, {"tz", "GMT+03:00"}},
       [](const Json& e) { return remoteNoteFromJson(e)->tz.empty(); }},
      {"a known zone is kept", Json{{"uid", "u"}, {"tz", "America/Argentina/Buenos_Aires"}},
       [](const Json& e) { return remoteNoteFromJson(e)->tz == "America/Argentina/Buenos_Aires"; }},
      {"a folder name is cut to 120 characters", Json{{"uid", "u"}, {"name", longName}},
       [&](const Json& e) { return remoteFolderFromJson(e)->name == longName.substr(0, 120); }},
      {"a folder name is cut at a character's end", Json{{"uid", "u"}, {"name", accents}},
       [](const Json& e) {
         // 119 letters and an e with its accent make 120 characters; both é are cut.
         return remoteFolderFromJson(e)->name == std::string(119, 'a') + "e\xCC\x81";
       }},
      {"NUL bytes leave a title", Json{{"uid", "u"}, {"title", std::string("Ti\0tle", 6)}},
       [](const Json& e) { return remoteDocFromJson(e)->title == "Title"; }},
      {"NUL bytes leave a note and its tags",
       Json{{"uid", "u"}, {"body", std::string("a #ta\0g\0", 8)}, {"line", std::string("\0L", 2)}},
       [](const Json& e) {
         // The body is eight bytes with a NUL inside the tag and one at the end. Dropping both
         // gives "a #tag", with the tag whole again, where cutting at the first NUL would leave "a
         // #ta".
         auto n = remoteNoteFromJson(e);
         return n->body == "a #tag" && n->line == "L";
       }},
      {"NUL bytes leave a folder name", Json{{"uid", "u"}, {"name", std::string("F\0", 2)}},
       [](const Json& e) { return remoteFolderFromJson(e)->name == "F"; }},
      {"NUL bytes leave a zone", Json{{"uid", "u"}, {"tz", std::string("UTC\0", 4)}},
       [](const Json& e) { return remoteNoteFromJson(e)->tz == "UTC"; }},
      {"a uid with a NUL byte stays as sent, for the store to refuse",
       Json{{"uid", std::string("abcdef\0ghjkmn", 13)}},
       [](const Json& e) { return remoteDocFromJson(e)->uid.size() == 13; }},
  };
  // A failed predicate says only that it was false, so the trace supplies which case it was.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.held(c.entry));
  }
}

}  // namespace
}  // namespace tvn
