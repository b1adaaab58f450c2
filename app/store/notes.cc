// The notes log: reading the newest notes and writing a note field by field, each write
// with a raised clock and a queued outbox row.
#include <unicode/ucal.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <limits>

#include "store/store.h"

namespace tvn {
namespace {

// The identifier of the system's current time zone ("Europe/Paris"), empty if unknown.
std::string hostZone() {
  UChar id[128];
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = ucal_getHostTimeZone(id, 128, &status);
  if (U_FAILURE(status) || len <= 0) return {};
  char utf8[512];
  int32_t out = 0;
  u_strToUTF8(utf8, sizeof utf8, &out, id, len, &status);
  if (U_FAILURE(status)) return {};
  return std::string(utf8, static_cast<size_t>(out));
}

// The statements of each note field; column names come only from here.
struct NoteField {
  const char* name;
  const char* update;
};
constexpr NoteField kBody{"body", "UPDATE notes SET body = ?, body_clock = ? WHERE uid = ?"};
constexpr NoteField kLine{"line", "UPDATE notes SET line = ?, line_clock = ? WHERE uid = ?"};
constexpr NoteField kDecision{"decision",
                              "UPDATE notes SET decision = ?, decision_clock = ? WHERE uid = ?"};
constexpr NoteField kReversed{"reversed",
                              "UPDATE notes SET reversed = ?, reversed_clock = ? WHERE uid = ?"};
constexpr NoteField kDone{"done", "UPDATE notes SET done = ?, done_clock = ? WHERE uid = ?"};
constexpr NoteField kDeleted{"deleted",
                             "UPDATE notes SET deleted = ?, deleted_clock = ? WHERE uid = ?"};

constexpr const char* kQueueNote =
    "INSERT OR REPLACE INTO note_outbox (uid, field, value, text, clock) VALUES (?, ?, ?, ?, ?)";

std::int64_t raised(std::int64_t given, std::int64_t stored) {
  return std::max(given, stored == std::numeric_limits<std::int64_t>::max() ? stored : stored + 1);
}

}  // namespace

std::vector<NoteRow> Store::notes(std::int64_t limit) {
  std::vector<NoteRow> out;
  query(
      "SELECT uid, body, decision, reversed, at, line, done FROM notes WHERE deleted = 0 ORDER BY "
      "at DESC, uid DESC LIMIT ?",
      {limit}, [&](const Row& row) {
        out.push_back({row.text(0), row.text(1), row.flag(2), row.flag(3), row.integer(4),
                       row.text(5), row.flag(6)});
      });
  return out;
}

std::optional<std::string> Store::noteBody(std::string_view uid) {
  std::optional<std::string> body;
  query("SELECT body FROM notes WHERE uid = ?", {uid}, [&](const Row& row) { body = row.text(0); });
  return body;
}

bool Store::writeNote(std::string_view uid, const NoteChange& change, std::int64_t clock,
                      std::optional<std::int64_t> at) {
  if (!acceptUid(uid)) return false;
  // One note's fields go in together or not at all: a new note never stays half written.
  Transaction tx(db_.forWrite());
  bool ok = true;
  if (at) {
    ok =
        query("INSERT OR IGNORE INTO notes (uid, at, tz) VALUES (?, ?, ?)", {uid, *at, hostZone()});
  }
  std::optional<std::array<std::int64_t, 6>> stored;
  ok = query(
           "SELECT body_clock, decision_clock, reversed_clock, deleted_clock, line_clock, "
           "done_clock FROM notes WHERE uid = ?",
           {uid},
           [&](const Row& row) {
             stored = {row.integer(0), row.integer(1), row.integer(2),
                       row.integer(3), row.integer(4), row.integer(5)};
           }) &&
       ok;
  if (!stored) return ok;  // no such note: nothing to write
  const auto& [bodyClock, decisionClock, reversedClock, deletedClock, lineClock, doneClock] =
      *stored;

  auto writeText = [&](const NoteField& f, const std::string& value, std::int64_t storedClock) {
    std::int64_t fresh = raised(clock, storedClock);
    ok = query(f.update, {value, fresh, uid}) && ok;
    ok = query(kQueueNote, {uid, f.name, 0, value, fresh}) && ok;
  };
  auto writeFlag = [&](const NoteField& f, bool value, std::int64_t storedClock) {
    std::int64_t fresh = raised(clock, storedClock);
    ok = query(f.update, {value, fresh, uid}) && ok;
    ok = query(kQueueNote, {uid, f.name, value, nullptr, fresh}) && ok;
  };
  if (change.body) writeText(kBody, *change.body, bodyClock);
  if (change.line) writeText(kLine, *change.line, lineClock);
  if (change.decision) writeFlag(kDecision, *change.decision, decisionClock);
  if (change.reversed) writeFlag(kReversed, *change.reversed, reversedClock);
  if (change.done) writeFlag(kDone, *change.done, doneClock);
  if (change.deleted) {
    writeFlag(kDeleted, *change.deleted, deletedClock);
    // The deletion travels alone; the body is dropped locally without a change of its own.
    if (*change.deleted) ok = query("UPDATE notes SET body = '' WHERE uid = ?", {uid}) && ok;
  }
  // Without a transaction of its own (one was open already) the writes belong to that one.
  return ok && (!tx.active() || tx.commit());
}

}  // namespace tvn
