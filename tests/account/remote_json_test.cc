// Decoding the service's change-feed entries: defaults, types and exact clocks.
#include "account/remote_json.h"

#include <gtest/gtest.h>

namespace tvn {
namespace {

using Json = nlohmann::json;

TEST(RemoteJsonTest, DocTakesEveryKeyWithExactClocks) {
  // 2^53 + 1 has no exact double; it must survive as an integer.
  auto entry = Json::parse(R"({
    "uid": "abcdefghjkmn", "title": "T", "words": 12, "y_seq": 9007199254740993,
    "pinned": true, "pinned_clock": 9007199254740993, "pin_rank": -4, "pin_rank_clock": 2,
    "deleted": false, "deleted_clock": 3, "archived": true, "archived_clock": 4,
    "folder": "f2345678abcd", "folder_clock": 5, "folder_rank": 6, "folder_rank_clock": 7,
    "updated_at": "2024-05-01T10:00:00Z", "created_at": "2024-04-01T10:00:00+02:00"})");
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
  EXPECT_EQ(remoteDocFromJson(entry), expected);
}

TEST(RemoteJsonTest, AbsentOrMistypedKeysTakeDefaults) {
  auto entry = Json::parse(R"({
    "uid": 42, "title": null, "words": "12", "pinned": 1, "pinned_clock": 1.5,
    "pin_rank": 3.0, "folder": null, "folder_clock": 18446744073709551615,
    "updated_at": 5})");
  RemoteDoc d = remoteDocFromJson(entry);
  EXPECT_EQ(d.uid, "");
  EXPECT_EQ(d.title, "");
  EXPECT_EQ(d.words, 0);
  EXPECT_FALSE(d.pinned);
  EXPECT_EQ(d.pinnedClock, 0);  // not a whole number
  EXPECT_EQ(d.pinRank, 3);      // a whole number written as a float
  EXPECT_EQ(d.folder, std::nullopt);
  EXPECT_EQ(d.folderClock, 0);  // beyond the signed range
  EXPECT_EQ(d.updatedAt, std::nullopt);
  EXPECT_EQ(remoteDocFromJson(Json::array()), RemoteDoc{});
  EXPECT_EQ(remoteFolderFromJson(Json()), RemoteFolder{});
}

TEST(RemoteJsonTest, FolderAndNote) {
  auto folder = Json::parse(R"({"uid": "u", "name": "N", "name_clock": 1, "sort_key": -2,
    "sort_clock": 3, "deleted": true, "deleted_clock": 4, "manual": true, "manual_clock": 5})");
  EXPECT_EQ(remoteFolderFromJson(folder), (RemoteFolder{"u", "N", 1, -2, 3, true, 4, true, 5}));
  auto note = Json::parse(R"({"uid": "u", "body": "B", "body_clock": 1, "decision": true,
    "decision_clock": 2, "reversed": true, "reversed_clock": 3, "deleted": false,
    "deleted_clock": 4, "at": 1714557600000, "tz": "Europe/Paris", "line": "L",
    "line_clock": 5, "done": true, "done_clock": 6})");
  EXPECT_EQ(remoteNoteFromJson(note), (RemoteNote{"u", "B", 1, true, 2, true, 3, false, 4,
                                                  1714557600000, "Europe/Paris", "L", 5, true, 6}));
}

}  // namespace
}  // namespace tvn
