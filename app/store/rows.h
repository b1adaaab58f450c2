// The value types in which rows leave the store: drafts as listed, folders, notes of the
// log, search hits and the editor's record of one draft. Plain values, no database access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tvn {

// One draft as listed. Times are seconds since 1970.
struct DocRow {
  std::string uid;
  std::string title;
  std::string excerpt;
  std::int64_t words = 0;
  std::optional<std::string> lang;
  bool pinned = false;
  std::int64_t pinKey = 0;
  double createdAt = 0;
  double updatedAt = 0;
  std::optional<double> deletedAt;  // none for a live draft
  bool archived = false;
  std::optional<std::string> folder;  // none when filed nowhere
  std::int64_t folderKey = 0;

  const std::string& id() const { return uid; }

  // The excerpt's first sentence, at most 40 characters (cut ones end in "…").
  std::string firstSentence() const;
  // The title, else the first sentence, else `untitled` (the text of "editor.new", which the
  // caller localises).
  std::string displayTitle(std::string_view untitled) const;

  bool operator==(const DocRow&) const = default;
};

struct FolderRow {
  // The most characters a name holds, as the user types it or the service sends it.
  static constexpr std::size_t kNameLength = 120;

  std::string uid;
  std::string name;
  std::int64_t sortKey = 0;
  bool manual = false;

  const std::string& id() const { return uid; }
  bool operator==(const FolderRow&) const = default;
};

struct NoteRow {
  std::string uid;
  std::string body;
  bool decision = false;
  bool reversed = false;
  std::int64_t at = 0;  // milliseconds since 1970
  std::string line;     // uid of the thread's first note; empty for none
  bool done = false;

  const std::string& id() const { return uid; }
  bool operator==(const NoteRow&) const = default;
};

// A found draft with a snippet whose match is enclosed by U+0002 and U+0003.
struct SearchHit {
  DocRow row;
  std::string snippet;

  const std::string& id() const { return row.uid; }
  bool operator==(const SearchHit&) const = default;
};

// One stored draft as the editor page receives it. Bytes travel as standard Base64.
struct DraftRecord {
  std::string uid;
  std::string title;
  std::optional<std::string> yState;  // none when the draft has no document state
  std::int64_t ySeq = 0;
  std::int64_t snapSeq = 0;
  std::optional<std::string> json;  // the content JSON a draft was created from
  bool onServer = false;
  std::int64_t remoteSeq = 0;
  // When the draft was written and last edited here, seconds since 1970: the page hands them
  // on when it takes the draft to the service, so every other machine shows the same times.
  double createdAt = 0;
  double updatedAt = 0;
  bool recovered = false;  // present in the page's record only when true

  bool operator==(const DraftRecord&) const = default;
};

// One unsent document update of the editor page.
struct PendingUpdate {
  std::string client;
  std::int64_t cs = 0;
  std::string data;  // Base64; empty for zero bytes

  bool operator==(const PendingUpdate&) const = default;
};

// One editor client's base state of a draft (the page's record adds "offline": true).
struct DocBase {
  std::string client;
  std::string data;  // Base64; empty for zero bytes
  std::int64_t seq = 0;
  std::string except;  // the column `earlier`

  bool operator==(const DocBase&) const = default;
};

}  // namespace tvn
