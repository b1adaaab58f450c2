#include "store/schema.h"

namespace tvn::schema {
namespace {

// The triggers that note drafts due for the full-text index, as script 12 made them (script
// 13 replaces them). A draft already due keeps what it was noted with, which is what the
// index still holds. (Not INSERT OR IGNORE: a statement's own conflict clause, an upsert's
// among them, overrides the one of a trigger it fires.)
#define TVN_FTS_DUE_TRIGGERS_12                                                        \
  "CREATE TRIGGER docs_ai AFTER INSERT ON docs BEGIN\n"                                \
  "  INSERT INTO fts_due (doc, title, plain) SELECT new.rowid, NULL, NULL\n"           \
  "  WHERE NOT EXISTS (SELECT 1 FROM fts_due WHERE doc = new.rowid);\n"                \
  "END;\n"                                                                             \
  "CREATE TRIGGER docs_ad AFTER DELETE ON docs BEGIN\n"                                \
  "  INSERT INTO fts_due (doc, title, plain) SELECT old.rowid, old.title, old.plain\n" \
  "  WHERE NOT EXISTS (SELECT 1 FROM fts_due WHERE doc = old.rowid);\n"                \
  "END;\n"                                                                             \
  "CREATE TRIGGER docs_au AFTER UPDATE OF title, plain ON docs\n"                      \
  "  WHEN old.title IS NOT new.title OR old.plain IS NOT new.plain BEGIN\n"            \
  "  INSERT INTO fts_due (doc, title, plain) SELECT old.rowid, old.title, old.plain\n" \
  "  WHERE NOT EXISTS (SELECT 1 FROM fts_due WHERE doc = old.rowid);\n"                \
  "END;\n"

// The triggers that note drafts due for the full-text index, as script 13 and a new file make
// them. A draft already due keeps what it was noted with, which is what the index still
// holds. A draft renamed is noted without its text (plain NULL beside a title): the index
// holds the text the draft still has, and copying it would be most of what a page of renamed
// drafts writes. Should that text change or the draft go before it is indexed, the note
// takes the text then.
#define TVN_FTS_DUE_TRIGGERS                                                                 \
  "CREATE TRIGGER docs_ai AFTER INSERT ON docs BEGIN\n"                                      \
  "  INSERT INTO fts_due (doc, title, plain) SELECT new.rowid, NULL, NULL\n"                 \
  "  WHERE NOT EXISTS (SELECT 1 FROM fts_due WHERE doc = new.rowid);\n"                      \
  "END;\n"                                                                                   \
  "CREATE TRIGGER docs_ad AFTER DELETE ON docs BEGIN\n"                                      \
  "  UPDATE fts_due SET plain = old.plain\n"                                                 \
  "  WHERE doc = old.rowid AND title IS NOT NULL AND plain IS NULL;\n"                       \
  "  INSERT INTO fts_due (doc, title, plain) SELECT old.rowid, old.title, old.plain\n"       \
  "  WHERE NOT EXISTS (SELECT 1 FROM fts_due WHERE doc = old.rowid);\n"                      \
  "END;\n"                                                                                   \
  "CREATE TRIGGER docs_au AFTER UPDATE OF title, plain ON docs\n"                            \
  "  WHEN old.title IS NOT new.title OR old.plain IS NOT new.plain BEGIN\n"                  \
  "  UPDATE fts_due SET plain = old.plain\n"                                                 \
  "  WHERE doc = old.rowid AND title IS NOT NULL AND plain IS NULL\n"                        \
  "    AND old.plain IS NOT new.plain;\n"                                                    \
  "  INSERT INTO fts_due (doc, title, plain)\n"                                              \
  "  SELECT old.rowid, old.title, CASE WHEN old.plain IS NOT new.plain THEN old.plain END\n" \
  "  WHERE NOT EXISTS (SELECT 1 FROM fts_due WHERE doc = old.rowid);\n"                      \
  "END;\n"

// Each script's lines are joined by line breaks. Once released, a script never changes:
// files in the field have run it.
constexpr const char* kScript1 =
    "CREATE TABLE IF NOT EXISTS docs (\n"
    "  uid TEXT PRIMARY KEY,\n"
    "  title TEXT NOT NULL DEFAULT '',\n"
    "  content_json TEXT,\n"
    "  plain TEXT NOT NULL DEFAULT '',\n"
    "  excerpt TEXT NOT NULL DEFAULT '',\n"
    "  words INTEGER NOT NULL DEFAULT 0,\n"
    "  lang TEXT,\n"
    "  starred INTEGER NOT NULL DEFAULT 0,\n"
    "  created_at REAL NOT NULL,\n"
    "  updated_at REAL NOT NULL,\n"
    "  deleted_at REAL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS idx_docs_list ON docs(deleted_at, updated_at);\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS docs_fts USING fts5(title, plain, content='docs', "
    "content_rowid='rowid', tokenize='trigram');\n"
    "CREATE TRIGGER IF NOT EXISTS docs_ai AFTER INSERT ON docs BEGIN\n"
    "  INSERT INTO docs_fts(rowid, title, plain) VALUES (new.rowid, new.title, new.plain);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS docs_ad AFTER DELETE ON docs BEGIN\n"
    "  INSERT INTO docs_fts(docs_fts, rowid, title, plain) VALUES ('delete', old.rowid, "
    "old.title, old.plain);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS docs_au AFTER UPDATE OF title, plain ON docs BEGIN\n"
    "  INSERT INTO docs_fts(docs_fts, rowid, title, plain) VALUES ('delete', old.rowid, "
    "old.title, old.plain);\n"
    "  INSERT INTO docs_fts(rowid, title, plain) VALUES (new.rowid, new.title, new.plain);\n"
    "END;\n"
    "PRAGMA user_version = 1;";

constexpr const char* kScript2 =
    "ALTER TABLE docs ADD COLUMN y_state BLOB;\n"
    "ALTER TABLE docs ADD COLUMN y_seq INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN snap_seq INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN remote_seq INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN on_server INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN pinned_clock INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN deleted_clock INTEGER NOT NULL DEFAULT 0;\n"
    "CREATE TABLE IF NOT EXISTS pending (\n"
    "  uid TEXT NOT NULL, client TEXT NOT NULL, cs INTEGER NOT NULL, data BLOB NOT NULL,\n"
    "  PRIMARY KEY (uid, client, cs)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS meta_outbox (\n"
    "  uid TEXT NOT NULL, field TEXT NOT NULL, value INTEGER NOT NULL, clock INTEGER NOT NULL,\n"
    "  PRIMARY KEY (uid, field)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "PRAGMA user_version = 2;";

constexpr const char* kScript3 =
    "CREATE TABLE IF NOT EXISTS bases (\n"
    "  uid TEXT NOT NULL, client TEXT NOT NULL, data BLOB NOT NULL, seq INTEGER NOT NULL,\n"
    "  earlier TEXT NOT NULL DEFAULT '',\n"
    "  PRIMARY KEY (uid, client)\n"
    ");\n"
    "PRAGMA user_version = 3;";

constexpr const char* kScript4 =
    "CREATE TABLE IF NOT EXISTS spot_queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT "
    "NULL UNIQUE);\n"
    "CREATE TRIGGER IF NOT EXISTS docs_spot_ai AFTER INSERT ON docs BEGIN\n"
    "  DELETE FROM spot_queue WHERE uid = new.uid;\n"
    "  INSERT INTO spot_queue (uid) VALUES (new.uid);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS docs_spot_au AFTER UPDATE OF title, plain, deleted_at ON docs "
    "BEGIN\n"
    "  DELETE FROM spot_queue WHERE uid = new.uid;\n"
    "  INSERT INTO spot_queue (uid) VALUES (new.uid);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS docs_spot_ad AFTER DELETE ON docs BEGIN\n"
    "  DELETE FROM spot_queue WHERE uid = old.uid;\n"
    "  INSERT INTO spot_queue (uid) VALUES (old.uid);\n"
    "END;\n"
    "PRAGMA user_version = 4;";

constexpr const char* kScript5 =
    "ALTER TABLE docs ADD COLUMN pin_rank INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN pin_rank_clock INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN pin_key INTEGER GENERATED ALWAYS AS\n"
    "  (CASE WHEN pin_rank_clock > pinned_clock THEN pin_rank ELSE pinned_clock END) VIRTUAL;\n"
    "PRAGMA user_version = 5;";

constexpr const char* kScript6 =
    "ALTER TABLE docs ADD COLUMN archived INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN archived_clock INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN folder TEXT;\n"
    "ALTER TABLE docs ADD COLUMN folder_clock INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN folder_rank INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN folder_rank_clock INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE docs ADD COLUMN folder_key INTEGER GENERATED ALWAYS AS\n"
    "  (CASE WHEN folder_rank_clock > folder_clock THEN folder_rank ELSE folder_clock END) "
    "VIRTUAL;\n"
    "ALTER TABLE meta_outbox ADD COLUMN text TEXT;\n"
    "CREATE TABLE IF NOT EXISTS folders (\n"
    "  uid TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', name_clock INTEGER NOT NULL DEFAULT "
    "0,\n"
    "  sort_key INTEGER NOT NULL DEFAULT 0, sort_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  deleted INTEGER NOT NULL DEFAULT 0, deleted_clock INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS folder_outbox (\n"
    "  uid TEXT NOT NULL, field TEXT NOT NULL, value INTEGER NOT NULL DEFAULT 0, text TEXT, "
    "clock INTEGER NOT NULL,\n"
    "  PRIMARY KEY (uid, field)\n"
    ");\n"
    "PRAGMA user_version = 6;";

constexpr const char* kScript7 =
    "ALTER TABLE folders ADD COLUMN manual INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE folders ADD COLUMN manual_clock INTEGER NOT NULL DEFAULT 0;\n"
    "PRAGMA user_version = 7;";

constexpr const char* kScript8 =
    "CREATE TABLE IF NOT EXISTS notes (\n"
    "  uid TEXT PRIMARY KEY, body TEXT NOT NULL DEFAULT '', body_clock INTEGER NOT NULL DEFAULT "
    "0,\n"
    "  decision INTEGER NOT NULL DEFAULT 0, decision_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  reversed INTEGER NOT NULL DEFAULT 0, reversed_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  deleted INTEGER NOT NULL DEFAULT 0, deleted_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  at INTEGER NOT NULL DEFAULT 0, tz TEXT NOT NULL DEFAULT ''\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS notes_at ON notes (deleted, at);\n"
    "CREATE TABLE IF NOT EXISTS note_outbox (\n"
    "  uid TEXT NOT NULL, field TEXT NOT NULL, value INTEGER NOT NULL DEFAULT 0, text TEXT, "
    "clock INTEGER NOT NULL,\n"
    "  PRIMARY KEY (uid, field)\n"
    ");\n"
    "PRAGMA user_version = 8;";

constexpr const char* kScript9 =
    "ALTER TABLE notes ADD COLUMN line TEXT NOT NULL DEFAULT '';\n"
    "ALTER TABLE notes ADD COLUMN line_clock INTEGER NOT NULL DEFAULT 0;\n"
    "PRAGMA user_version = 9;";

constexpr const char* kScript10 =
    "ALTER TABLE notes ADD COLUMN done INTEGER NOT NULL DEFAULT 0;\n"
    "ALTER TABLE notes ADD COLUMN done_clock INTEGER NOT NULL DEFAULT 0;\n"
    "PRAGMA user_version = 10;";

// A draft without document state that the editor page went through (state_checked) is not
// handed to it again until the service changes it; the partial index holds only the drafts
// whose document is out of step, so finding them does not read every draft.
constexpr const char* kScript11 =
    "ALTER TABLE docs ADD COLUMN state_checked INTEGER NOT NULL DEFAULT 0;\n"
    "CREATE INDEX IF NOT EXISTS docs_unsynced ON docs (updated_at) WHERE on_server = 0 OR "
    "remote_seq > y_seq OR (y_state IS NULL AND state_checked = 0) OR snap_seq < y_seq;\n"
    "PRAGMA user_version = 11;";

// A write no longer brings the full-text index up to date itself: re-indexing a text by its
// trigrams costs about a millisecond, so a page of 500 renamed drafts spent half a second
// on it. Each draft whose title or text changes, or that goes, is noted in fts_due once,
// with what the index still holds for it (NULL for nothing), and Store::indexSome brings the
// index up to date a slice at a time. A save that leaves title and text as they were notes
// nothing.
// clang-format off
constexpr const char* kScript12 =
    "CREATE TABLE IF NOT EXISTS fts_due (doc INTEGER PRIMARY KEY, title TEXT, plain TEXT);\n"
    "DROP TRIGGER IF EXISTS docs_ai;\n"
    "DROP TRIGGER IF EXISTS docs_ad;\n"
    "DROP TRIGGER IF EXISTS docs_au;\n"
    TVN_FTS_DUE_TRIGGERS_12
    "PRAGMA user_version = 12;";
// clang-format on

// The desktop search's queue passes over an update that leaves a draft's uid, title, text
// and deletion as they were: a page of the service's changes writes each draft's title and
// deletion again in the statement that merges the rest, and only those that change need the
// desktop search to read them again.
#define TVN_SPOT_UPDATE_TRIGGER                                                                 \
  "CREATE TRIGGER docs_spot_au AFTER UPDATE OF uid, title, plain, deleted_at ON docs\n"         \
  "  WHEN old.uid IS NOT new.uid OR old.title IS NOT new.title OR old.plain IS NOT new.plain\n" \
  "    OR old.deleted_at IS NOT new.deleted_at BEGIN\n"                                         \
  "  DELETE FROM spot_queue WHERE uid = new.uid;\n"                                             \
  "  INSERT INTO spot_queue (uid) VALUES (new.uid);\n"                                          \
  "END;\n"

// Script 13: a page of the service's changes merges each draft in one statement, and the
// triggers of both search indexes pass over what it writes again unchanged; a renamed draft
// is noted for the full-text index without copying its text.
// clang-format off
constexpr const char* kScript13 =
    "DROP TRIGGER IF EXISTS docs_spot_au;\n"
    TVN_SPOT_UPDATE_TRIGGER
    "DROP TRIGGER IF EXISTS docs_ai;\n"
    "DROP TRIGGER IF EXISTS docs_ad;\n"
    "DROP TRIGGER IF EXISTS docs_au;\n"
    TVN_FTS_DUE_TRIGGERS
    "PRAGMA user_version = 13;";
// clang-format on

// What the thirteen scripts leave, in one script for a new file: each column a script adds
// makes SQLite read the whole schema again, so replaying them costs a first launch some
// 20 ms. The columns stand in the order the scripts add them.
constexpr const char* kFresh =
    "CREATE TABLE docs (\n"
    "  uid TEXT PRIMARY KEY,\n"
    "  title TEXT NOT NULL DEFAULT '',\n"
    "  content_json TEXT,\n"
    "  plain TEXT NOT NULL DEFAULT '',\n"
    "  excerpt TEXT NOT NULL DEFAULT '',\n"
    "  words INTEGER NOT NULL DEFAULT 0,\n"
    "  lang TEXT,\n"
    "  starred INTEGER NOT NULL DEFAULT 0,\n"
    "  created_at REAL NOT NULL,\n"
    "  updated_at REAL NOT NULL,\n"
    "  deleted_at REAL,\n"
    "  y_state BLOB,\n"
    "  y_seq INTEGER NOT NULL DEFAULT 0,\n"
    "  snap_seq INTEGER NOT NULL DEFAULT 0,\n"
    "  remote_seq INTEGER NOT NULL DEFAULT 0,\n"
    "  on_server INTEGER NOT NULL DEFAULT 0,\n"
    "  pinned_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  deleted_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  pin_rank INTEGER NOT NULL DEFAULT 0,\n"
    "  pin_rank_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  pin_key INTEGER GENERATED ALWAYS AS\n"
    "  (CASE WHEN pin_rank_clock > pinned_clock THEN pin_rank ELSE pinned_clock END) VIRTUAL,\n"
    "  archived INTEGER NOT NULL DEFAULT 0,\n"
    "  archived_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  folder TEXT,\n"
    "  folder_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  folder_rank INTEGER NOT NULL DEFAULT 0,\n"
    "  folder_rank_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  folder_key INTEGER GENERATED ALWAYS AS\n"
    "  (CASE WHEN folder_rank_clock > folder_clock THEN folder_rank ELSE folder_clock END) "
    "VIRTUAL,\n"
    "  state_checked INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE INDEX idx_docs_list ON docs(deleted_at, updated_at);\n"
    "CREATE VIRTUAL TABLE docs_fts USING fts5(title, plain, content='docs', "
    "content_rowid='rowid', tokenize='trigram');\n"
    // clang-format off
    "CREATE TABLE fts_due (doc INTEGER PRIMARY KEY, title TEXT, plain TEXT);\n"
    TVN_FTS_DUE_TRIGGERS
    // clang-format on
    "CREATE TABLE pending (\n"
    "  uid TEXT NOT NULL, client TEXT NOT NULL, cs INTEGER NOT NULL, data BLOB NOT NULL,\n"
    "  PRIMARY KEY (uid, client, cs)\n"
    ");\n"
    "CREATE TABLE meta_outbox (\n"
    "  uid TEXT NOT NULL, field TEXT NOT NULL, value INTEGER NOT NULL, clock INTEGER NOT NULL,\n"
    "  text TEXT,\n"
    "  PRIMARY KEY (uid, field)\n"
    ");\n"
    "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE bases (\n"
    "  uid TEXT NOT NULL, client TEXT NOT NULL, data BLOB NOT NULL, seq INTEGER NOT NULL,\n"
    "  earlier TEXT NOT NULL DEFAULT '',\n"
    "  PRIMARY KEY (uid, client)\n"
    ");\n"
    "CREATE TABLE spot_queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE);\n"
    "CREATE TRIGGER docs_spot_ai AFTER INSERT ON docs BEGIN\n"
    "  DELETE FROM spot_queue WHERE uid = new.uid;\n"
    "  INSERT INTO spot_queue (uid) VALUES (new.uid);\n"
    "END;\n"
    // clang-format off
    TVN_SPOT_UPDATE_TRIGGER
    // clang-format on
    "CREATE TRIGGER docs_spot_ad AFTER DELETE ON docs BEGIN\n"
    "  DELETE FROM spot_queue WHERE uid = old.uid;\n"
    "  INSERT INTO spot_queue (uid) VALUES (old.uid);\n"
    "END;\n"
    "CREATE TABLE folders (\n"
    "  uid TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', name_clock INTEGER NOT NULL DEFAULT "
    "0,\n"
    "  sort_key INTEGER NOT NULL DEFAULT 0, sort_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  deleted INTEGER NOT NULL DEFAULT 0, deleted_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  manual INTEGER NOT NULL DEFAULT 0, manual_clock INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE TABLE folder_outbox (\n"
    "  uid TEXT NOT NULL, field TEXT NOT NULL, value INTEGER NOT NULL DEFAULT 0, text TEXT, "
    "clock INTEGER NOT NULL,\n"
    "  PRIMARY KEY (uid, field)\n"
    ");\n"
    "CREATE TABLE notes (\n"
    "  uid TEXT PRIMARY KEY, body TEXT NOT NULL DEFAULT '', body_clock INTEGER NOT NULL DEFAULT "
    "0,\n"
    "  decision INTEGER NOT NULL DEFAULT 0, decision_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  reversed INTEGER NOT NULL DEFAULT 0, reversed_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  deleted INTEGER NOT NULL DEFAULT 0, deleted_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  at INTEGER NOT NULL DEFAULT 0, tz TEXT NOT NULL DEFAULT '',\n"
    "  line TEXT NOT NULL DEFAULT '', line_clock INTEGER NOT NULL DEFAULT 0,\n"
    "  done INTEGER NOT NULL DEFAULT 0, done_clock INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE INDEX notes_at ON notes (deleted, at);\n"
    "CREATE TABLE note_outbox (\n"
    "  uid TEXT NOT NULL, field TEXT NOT NULL, value INTEGER NOT NULL DEFAULT 0, text TEXT, "
    "clock INTEGER NOT NULL,\n"
    "  PRIMARY KEY (uid, field)\n"
    ");\n"
    "CREATE INDEX docs_unsynced ON docs (updated_at) WHERE on_server = 0 OR "
    "remote_seq > y_seq OR (y_state IS NULL AND state_checked = 0) OR snap_seq < y_seq;\n"
    "PRAGMA user_version = 13;";

}  // namespace

const char* fresh() {
  return kFresh;
}

const std::array<const char*, kVersion>& scripts() {
  static constexpr std::array<const char*, kVersion> kScripts = {
      kScript1, kScript2, kScript3,  kScript4,  kScript5,  kScript6, kScript7,
      kScript8, kScript9, kScript10, kScript11, kScript12, kScript13};
  return kScripts;
}

}  // namespace tvn::schema
