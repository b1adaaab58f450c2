// Statement texts that more than the store runs: the benchmarks time the same SQL beside
// the store, so they take it from here rather than keep copies that could drift.
#pragma once

// The thirteen columns every statement that yields drafts selects, in the order readRow()
// reads them. A macro so that it joins string literals at compile time.
#define TVN_DOC_COLUMNS                                                                      \
  "uid, title, excerpt, words, lang, starred, created_at, updated_at, deleted_at, pin_key, " \
  "archived, folder, folder_key"

// The same columns for the whole list, with the two generated keys written out over the
// columns they are made of: an index can cover only stored columns, and the list index
// (TVN_LIST_INDEX) covers these, so the list never reads a draft's document columns.
#define TVN_LIST_COLUMNS                                                                    \
  "uid, title, excerpt, words, lang, starred, created_at, updated_at, deleted_at, "         \
  "CASE WHEN pin_rank_clock > pinned_clock THEN pin_rank ELSE pinned_clock END, archived, " \
  "folder, CASE WHEN folder_rank_clock > folder_clock THEN folder_rank ELSE folder_clock END"
#define TVN_LIST_INDEX                                                                    \
  "docs_list_cover ON docs (updated_at DESC, uid, title, excerpt, words, lang, starred, " \
  "created_at, deleted_at, pin_rank, pin_rank_clock, pinned_clock, archived, folder, "    \
  "folder_rank, folder_rank_clock, folder_clock)"

namespace tvn::sql {

inline constexpr const char* kList =
    "SELECT " TVN_LIST_COLUMNS " FROM docs ORDER BY updated_at DESC, uid";

inline constexpr const char* kListRow = "SELECT " TVN_LIST_COLUMNS " FROM docs WHERE rowid = ?";

inline constexpr const char* kRecord =
    "SELECT uid, title, y_state, y_seq, snap_seq, content_json, on_server, remote_seq, created_at, "
    "updated_at FROM docs WHERE uid = ?";

inline constexpr const char* kKv = "SELECT value FROM kv WHERE key = ?";

inline constexpr const char* kSaveDoc =
    "INSERT INTO docs (uid, title, y_state, y_seq, snap_seq, plain, excerpt, words, lang, "
    "created_at, updated_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(uid) DO UPDATE SET title = excluded.title, y_state = excluded.y_state,\n"
    "  y_seq = MAX(docs.y_seq, excluded.y_seq), snap_seq = excluded.snap_seq,\n"
    "  plain = excluded.plain, excerpt = excluded.excerpt, words = excluded.words, lang = "
    "excluded.lang,\n"
    // Only an edit is stamped: the page also saves the open draft unchanged (a flush, the
    // service's number after a sync), which must not make old words new.
    "  updated_at = CASE WHEN ? AND (docs.y_state IS NOT excluded.y_state OR docs.title IS NOT "
    "excluded.title OR docs.plain IS NOT excluded.plain) THEN excluded.updated_at ELSE "
    "docs.updated_at END";

inline constexpr const char* kTrashedBefore =
    "SELECT uid FROM docs WHERE deleted_at IS NOT NULL AND deleted_at < ?";

inline constexpr const char* kMetaOutbox =
    "SELECT o.uid, o.field, o.value, o.text, o.clock FROM meta_outbox o JOIN docs d ON d.uid = "
    "o.uid WHERE d.on_server = 1";

// Drafts in step with the service are the rule, so neither half reads every draft: the first
// scans the partial index that holds only the others (its WHERE is the index's word for
// word, so SQLite can take it; the trash test is kept off the index on deleted_at, which
// would read every live draft), the second starts from the (usually empty) unsent updates.
// Materialised, so that the final order is not taken from an index over every draft.
inline constexpr const char* kNeedingSync =
    "WITH out (uid, at) AS MATERIALIZED (\n"
    "  SELECT uid, updated_at FROM docs WHERE +deleted_at IS NULL AND (on_server = 0 OR "
    "remote_seq > y_seq OR (y_state IS NULL AND state_checked = 0) OR snap_seq < y_seq)\n"
    "  UNION SELECT d.uid, d.updated_at FROM pending p JOIN docs d ON d.uid = p.uid WHERE "
    "+d.deleted_at IS NULL)\n"
    "SELECT uid FROM out ORDER BY at DESC";

inline constexpr const char* kFolderOutbox =
    "SELECT uid, field, value, text, clock FROM folder_outbox ORDER BY uid, field";

inline constexpr const char* kNoteOutbox =
    "SELECT o.uid, o.field, o.value, o.text, o.clock, COALESCE(n.at, 0), COALESCE(n.tz, '') FROM "
    "note_outbox o LEFT JOIN notes n ON n.uid = o.uid ORDER BY o.clock";

// A draft of the service merged in one statement, title, deletion and filing included: each
// update of a row writes the whole row and every index holding a column it sets again. The
// triggers of both search indexes pass over an update whose title, text and deletion stay
// as they were, so a page that only refiles drafts re-indexes none of them.
// Arguments: uid, title, words, created_at, updated_at, the entry's y_seq, pinned, its clock,
// the deletion time offered, its clock, pin rank, its clock, archived, its clock, folder, its
// clock, folder rank, its clock.
inline constexpr const char* kApplyRemoteDoc =
    "INSERT INTO docs (uid, title, words, created_at, updated_at, on_server, remote_seq, starred, "
    "pinned_clock, deleted_at, deleted_clock, pin_rank, pin_rank_clock, archived, archived_clock, "
    "folder, folder_clock, folder_rank, folder_rank_clock)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, ?8, ?9, ?10, ?11, ?12,\n"
    "  CASE WHEN ?14 > 0 THEN ?13 ELSE 0 END, MAX(?14, 0), CASE WHEN ?16 > 0 THEN ?15 END, "
    "MAX(?16, 0),\n"
    "  CASE WHEN ?18 > 0 THEN ?17 ELSE 0 END, MAX(?18, 0))\n"
    "ON CONFLICT(uid) DO UPDATE SET on_server = 1, remote_seq = excluded.remote_seq, "
    "state_checked = 0,\n"
    "  words = CASE WHEN docs.y_state IS NULL THEN excluded.words ELSE docs.words END,\n"
    // The service stamps a draft when it takes an update, also one sent from here: while the
    // service holds no newer body than this one, the time of the last edit here stands.
    "  updated_at = CASE WHEN docs.y_state IS NULL OR excluded.remote_seq > docs.y_seq THEN "
    "MAX(docs.updated_at, excluded.updated_at) ELSE docs.updated_at END,\n"
    "  starred = CASE WHEN excluded.pinned_clock > docs.pinned_clock THEN excluded.starred ELSE "
    "docs.starred END,\n"
    "  pinned_clock = MAX(docs.pinned_clock, excluded.pinned_clock),\n"
    "  pin_rank = CASE WHEN excluded.pin_rank_clock > docs.pin_rank_clock THEN excluded.pin_rank "
    "ELSE docs.pin_rank END,\n"
    "  pin_rank_clock = MAX(docs.pin_rank_clock, excluded.pin_rank_clock),\n"
    "  archived = CASE WHEN ?14 > docs.archived_clock THEN ?13 ELSE docs.archived END,\n"
    "  archived_clock = MAX(docs.archived_clock, ?14),\n"
    "  folder = CASE WHEN ?16 > docs.folder_clock THEN ?15 ELSE docs.folder END,\n"
    "  folder_clock = MAX(docs.folder_clock, ?16),\n"
    "  folder_rank = CASE WHEN ?18 > docs.folder_rank_clock THEN ?17 ELSE docs.folder_rank END,\n"
    "  folder_rank_clock = MAX(docs.folder_rank_clock, ?18),\n"
    // The title is taken while the draft has no document state or the service's sequence is
    // ahead of it; a title written again as it was leaves the search indexes alone.
    "  title = CASE WHEN docs.y_state IS NULL OR excluded.remote_seq > docs.y_seq THEN "
    "excluded.title ELSE docs.title END,\n"
    // The deletion follows its clock.
    "  deleted_at = CASE WHEN excluded.deleted_clock > docs.deleted_clock THEN "
    "excluded.deleted_at ELSE docs.deleted_at END,\n"
    "  deleted_clock = MAX(docs.deleted_clock, excluded.deleted_clock)\n"
    // Whether the draft is in the trash once merged.
    "RETURNING deleted_at IS NOT NULL";

inline constexpr const char* kApplyRemoteFolder =
    "INSERT INTO folders (uid, name, name_clock, sort_key, sort_clock, deleted, deleted_clock, "
    "manual, manual_clock) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(uid) DO UPDATE SET\n"
    "  manual = CASE WHEN excluded.manual_clock > folders.manual_clock THEN excluded.manual ELSE "
    "folders.manual END,\n"
    "  manual_clock = MAX(folders.manual_clock, excluded.manual_clock),\n"
    "  name = CASE WHEN excluded.name_clock > folders.name_clock THEN excluded.name ELSE "
    "folders.name END,\n"
    "  name_clock = MAX(folders.name_clock, excluded.name_clock),\n"
    "  sort_key = CASE WHEN excluded.sort_clock > folders.sort_clock THEN excluded.sort_key ELSE "
    "folders.sort_key END,\n"
    "  sort_clock = MAX(folders.sort_clock, excluded.sort_clock),\n"
    "  deleted = CASE WHEN excluded.deleted_clock > folders.deleted_clock THEN excluded.deleted "
    "ELSE folders.deleted END,\n"
    "  deleted_clock = MAX(folders.deleted_clock, excluded.deleted_clock)";

inline constexpr const char* kApplyRemoteNote =
    "INSERT INTO notes (uid, body, body_clock, decision, decision_clock, reversed, reversed_clock, "
    "deleted, deleted_clock, at, tz, line, line_clock, done, done_clock)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(uid) DO UPDATE SET\n"
    "  body = CASE WHEN excluded.body_clock > notes.body_clock THEN excluded.body ELSE notes.body "
    "END,\n"
    "  body_clock = MAX(notes.body_clock, excluded.body_clock),\n"
    "  decision = CASE WHEN excluded.decision_clock > notes.decision_clock THEN excluded.decision "
    "ELSE notes.decision END,\n"
    "  decision_clock = MAX(notes.decision_clock, excluded.decision_clock),\n"
    "  reversed = CASE WHEN excluded.reversed_clock > notes.reversed_clock THEN excluded.reversed "
    "ELSE notes.reversed END,\n"
    "  reversed_clock = MAX(notes.reversed_clock, excluded.reversed_clock),\n"
    "  deleted = CASE WHEN excluded.deleted_clock > notes.deleted_clock THEN excluded.deleted ELSE "
    "notes.deleted END,\n"
    "  deleted_clock = MAX(notes.deleted_clock, excluded.deleted_clock),\n"
    "  line = CASE WHEN excluded.line_clock > notes.line_clock THEN excluded.line ELSE notes.line "
    "END,\n"
    "  line_clock = MAX(notes.line_clock, excluded.line_clock),\n"
    "  done = CASE WHEN excluded.done_clock > notes.done_clock THEN excluded.done ELSE notes.done "
    "END,\n"
    "  done_clock = MAX(notes.done_clock, excluded.done_clock),\n"
    "  at = CASE WHEN notes.at = 0 THEN excluded.at ELSE notes.at END";

inline constexpr const char* kSearchLike =
    "SELECT " TVN_DOC_COLUMNS
    ", plain FROM docs\n"
    "WHERE deleted_at IS NULL AND (title LIKE ? ESCAPE '\\' OR plain LIKE ? ESCAPE '\\')\n"
    "ORDER BY updated_at DESC LIMIT ?";

inline constexpr const char* kSearchFts =
    "SELECT d.uid, d.title, d.excerpt, d.words, d.lang, d.starred, d.created_at, d.updated_at, "
    "d.deleted_at, d.pin_key, d.archived, d.folder, d.folder_key, d.plain\n"
    "FROM docs_fts JOIN docs d ON d.rowid = docs_fts.rowid\n"
    "WHERE docs_fts MATCH ? AND d.deleted_at IS NULL\n"
    "ORDER BY tvn_rank(docs_fts, 5.0, 1.0) LIMIT ?";

// The same two matches over the live drafts, giving only their uids, in the same order.
inline constexpr const char* kSearchLikeUids =
    "SELECT uid FROM docs\n"
    "WHERE deleted_at IS NULL AND (title LIKE ? ESCAPE '\\' OR plain LIKE ? ESCAPE '\\')\n"
    "ORDER BY updated_at DESC LIMIT ?";

inline constexpr const char* kSearchFtsUids =
    "SELECT d.uid FROM docs_fts JOIN docs d ON d.rowid = docs_fts.rowid\n"
    "WHERE docs_fts MATCH ? AND d.deleted_at IS NULL\n"
    "ORDER BY tvn_rank(docs_fts, 5.0, 1.0) LIMIT ?";

// The same two matches over the drafts in the trash, giving only their uids.
inline constexpr const char* kTrashSearchLike =
    "SELECT uid FROM docs\n"
    "WHERE deleted_at IS NOT NULL AND (title LIKE ? ESCAPE '\\' OR plain LIKE ? ESCAPE '\\')\n"
    "ORDER BY deleted_at DESC LIMIT ?";

inline constexpr const char* kTrashSearchFts =
    "SELECT d.uid FROM docs_fts JOIN docs d ON d.rowid = docs_fts.rowid\n"
    "WHERE docs_fts MATCH ? AND d.deleted_at IS NOT NULL\n"
    "ORDER BY tvn_rank(docs_fts, 5.0, 1.0) LIMIT ?";

}  // namespace tvn::sql
