// Entries of the service's change feed as the store merges them. Decoding them from the
// service's JSON is the account layer's job; absent or mistyped keys arrive as defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tvn {

struct RemoteDoc {
  std::string uid;  // empty when the entry had none
  std::string title;
  std::int64_t words = 0;
  std::int64_t ySeq = 0;  // the service's document sequence
  bool pinned = false;
  std::int64_t pinnedClock = 0;
  std::int64_t pinRank = 0;
  std::int64_t pinRankClock = 0;
  bool deleted = false;
  std::int64_t deletedClock = 0;
  bool archived = false;
  std::int64_t archivedClock = 0;
  std::optional<std::string> folder;  // none for no folder
  std::int64_t folderClock = 0;
  std::int64_t folderRank = 0;
  std::int64_t folderRankClock = 0;
  std::optional<std::string> updatedAt;  // ISO 8601 texts, parsed by Store::date
  std::optional<std::string> createdAt;

  bool operator==(const RemoteDoc&) const = default;
};

struct RemoteFolder {
  std::string uid;
  std::string name;
  std::int64_t nameClock = 0;
  std::int64_t sortKey = 0;
  std::int64_t sortClock = 0;
  bool deleted = false;
  std::int64_t deletedClock = 0;
  bool manual = false;
  std::int64_t manualClock = 0;

  bool operator==(const RemoteFolder&) const = default;
};

struct RemoteNote {
  std::string uid;
  std::string body;
  std::int64_t bodyClock = 0;
  bool decision = false;
  std::int64_t decisionClock = 0;
  bool reversed = false;
  std::int64_t reversedClock = 0;
  bool deleted = false;
  std::int64_t deletedClock = 0;
  std::int64_t at = 0;  // milliseconds since 1970
  std::string tz;
  std::string line;
  std::int64_t lineClock = 0;
  bool done = false;
  std::int64_t doneClock = 0;

  bool operator==(const RemoteNote&) const = default;
};

}  // namespace tvn
