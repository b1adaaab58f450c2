// Statement texts that more than the store runs: the benchmarks time the same SQL beside
// the store, so they take it from here rather than keep copies that could drift.
#pragma once

// The thirteen columns every statement that yields drafts selects, in the order readRow()
// reads them. A macro so that it joins string literals at compile time.
#define TVN_DOC_COLUMNS                                                                      \
  "uid, title, excerpt, words, lang, starred, created_at, updated_at, deleted_at, pin_key, " \
  "archived, folder, folder_key"

namespace tvn::sql {

inline constexpr const char* kList =
    "SELECT " TVN_DOC_COLUMNS " FROM docs ORDER BY updated_at DESC";

inline constexpr const char* kRecord =
    "SELECT uid, title, y_state, y_seq, snap_seq, content_json, on_server, remote_seq FROM docs "
    "WHERE uid = ?";

inline constexpr const char* kKv = "SELECT value FROM kv WHERE key = ?";

inline constexpr const char* kSaveDoc =
    "INSERT INTO docs (uid, title, y_state, y_seq, snap_seq, plain, excerpt, words, lang, "
    "created_at, updated_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(uid) DO UPDATE SET title = excluded.title, y_state = excluded.y_state,\n"
    "  y_seq = MAX(docs.y_seq, excluded.y_seq), snap_seq = excluded.snap_seq,\n"
    "  plain = excluded.plain, excerpt = excluded.excerpt, words = excluded.words, lang = "
    "excluded.lang,\n"
    "  updated_at = CASE WHEN ? THEN excluded.updated_at ELSE docs.updated_at END";

inline constexpr const char* kTrashedBefore =
    "SELECT uid FROM docs WHERE deleted_at IS NOT NULL AND deleted_at < ?";

inline constexpr const char* kMetaOutbox =
    "SELECT o.uid, o.field, o.value, o.text, o.clock FROM meta_outbox o JOIN docs d ON d.uid = "
    "o.uid WHERE d.on_server = 1";

inline constexpr const char* kFolderOutbox =
    "SELECT uid, field, value, text, clock FROM folder_outbox ORDER BY uid, field";

inline constexpr const char* kNoteOutbox =
    "SELECT o.uid, o.field, o.value, o.text, o.clock, COALESCE(n.at, 0), COALESCE(n.tz, '') FROM "
    "note_outbox o LEFT JOIN notes n ON n.uid = o.uid ORDER BY o.clock";

}  // namespace tvn::sql
