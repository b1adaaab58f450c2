// Reading the three outboxes for the sync run, retiring pushed rows, the drafts whose
// document still needs the editor's sync, and the one-off catch-up of new fields.
#include <charconv>

#include "store/sql.h"
#include "store/store.h"

namespace tvn {
namespace {

// Reads by position, so each outbox query has to yield uid, field, value, text and clock as its
// first five columns.
OutboxRow readOutbox(const Row& row) {
  return {row.text(0), row.text(1), row.integer(2), row.optText(3), row.integer(4)};
}

// "+6", "-2", "12": a decimal integer with an optional sign and nothing else.
std::optional<long long> decimal(std::string_view s) {
  // std::from_chars accepts a leading minus but not a plus, so the plus is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Rejects numbers too large for the type, and trailing text: "6a" stops before the "a" and gives
  // nothing.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::vector<OutboxRow> Store::metaOutbox() {
  std::vector<OutboxRow> out;
  query(sql::kMetaOutbox, {}, [&](const Row& row) { out.push_back(readOutbox(row)); });
  return out;
}

std::vector<OutboxRow> Store::folderOutbox() {
  std::vector<OutboxRow> out;
  query(sql::kFolderOutbox, {}, [&](const Row& row) { out.push_back(readOutbox(row)); });
  return out;
}

std::vector<NoteOutboxRow> Store::noteOutbox() {
  std::vector<NoteOutboxRow> out;
  query(sql::kNoteOutbox, {}, [&](const Row& row) {
    // The note's time and zone follow the five shared columns.
    out.push_back({readOutbox(row), row.integer(5), row.text(6)});
  });
  return out;
}

// The clock must match too, so a newer change survives: if clock 7 was pushed and the field has
// since been queued again with 8, retiring 7 leaves that row in place.
bool Store::metaSent(std::string_view uid, std::string_view field, std::int64_t clock) {
  return query("DELETE FROM meta_outbox WHERE uid = ? AND field = ? AND clock = ?",
               {uid, field, clock});
}

bool Store::folderSent(std::string_view uid, std::string_view field, std::int64_t clock) {
  return query("DELETE FROM folder_outbox WHERE uid = ? AND field = ? AND clock = ?",
               {uid, field, clock});
}

bool Store::noteSent(std::string_view uid, std::string_view field, std::int64_t clock) {
  return query("DELETE FROM note_outbox WHERE uid = ? AND field = ? AND clock = ?",
               {uid, field, clock});
}

std::vector<std::string> Store::needingSync() {
  std::vector<std::string> uids;
  query(sql::kNeedingSync, {}, [&](const Row& row) { uids.push_back(row.text(0)); });
  return uids;
}

bool Store::markStateChecked(const std::vector<std::string>& uids) {
  return grouped([&] {
    bool ok = true;
    for (const auto& uid : uids)
      ok = query(
               "UPDATE docs SET state_checked = 1 WHERE uid = ? AND y_state IS NULL AND "
               "state_checked = 0",
               {uid}) &&
           ok;
    return ok;
  });
}

bool Store::catchUpNewFields() {
  auto fields = kv("fields");
  if (fields) {
    auto version = decimal(*fields);
    // A stored "6" or "12" means nothing is left to do; "5", unreadable text or no entry at all
    // leads to the reset below.
    if (version && *version > 5) return true;
  }
  // The cursor goes back first: if that write fails, the version is not stored and the next call
  // tries again.
  return setKv("cursor", "0") && setKv("fields", "6");
}

}  // namespace tvn
