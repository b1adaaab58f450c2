// Queued local changes of mergeable fields, as the sync run pushes them, and the change of
// a note that the log writes field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tvn {

// One queued change of a draft's metadata, a folder or a note.
struct OutboxRow {
  std::string uid;
  std::string field;  // the field's name as the service names it
  std::int64_t value = 0;
  std::optional<std::string> text;
  std::int64_t clock = 0;

  bool operator==(const OutboxRow&) const = default;
};

// A note's change carries the note's time and zone, which the service needs to create it.
struct NoteOutboxRow {
  OutboxRow row;
  std::int64_t at = 0;  // milliseconds since 1970; 0 when the note is gone
  std::string tz;

  bool operator==(const NoteOutboxRow&) const = default;
};

// The fields of one note to write; absent ones are left alone.
struct NoteChange {
  std::optional<std::string> body;
  std::optional<bool> decision;
  std::optional<bool> reversed;
  std::optional<bool> deleted;
  std::optional<std::string> line;
  std::optional<bool> done;

  bool operator==(const NoteChange&) const = default;
};

}  // namespace tvn
