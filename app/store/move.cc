// Moving the signed-out database's drafts, folders and their queued changes into an
// account's database at sign-in. All of it is one transaction over both files, so a
// failure (a full disk, a busy file) leaves both as they were.
#include <system_error>

#include "base/diag.h"
#include "store/store.h"

namespace tvn {
namespace {

// Run on the target's connection with the source attached as "src". The target is the
// main database so that its changes commit first: were the process to die between the
// two commits, the drafts would sit in both files, never in neither.
constexpr const char* kMoveSteps[] = {
    "INSERT OR IGNORE INTO main.docs (uid, title, content_json, y_state, plain, excerpt, words, "
    "lang, starred, created_at, updated_at, deleted_at, archived, folder, on_server)\n"
    "SELECT uid, title, content_json, CASE WHEN length(y_state) > 0 THEN y_state END, plain, "
    "excerpt, words, lang, starred != 0, created_at, updated_at, deleted_at, archived != 0, "
    "folder, "
    "0 FROM src.docs",
    // A hand-ordered folder stays hand-ordered.
    "INSERT OR IGNORE INTO main.folders (uid, name, sort_key, deleted, manual)\n"
    "SELECT uid, name, sort_key, deleted, manual FROM src.folders",
    "INSERT OR REPLACE INTO main.folder_outbox (uid, field, value, text, clock)\n"
    "SELECT uid, field, value, text, clock FROM src.folder_outbox",
    "DELETE FROM src.folder_outbox",
    "DELETE FROM src.folders",
    "INSERT OR REPLACE INTO main.meta_outbox (uid, field, value, text, clock)\n"
    "SELECT uid, field, value, text, clock FROM src.meta_outbox",
    // Each queued change sets the clock of its field, so the copy's clocks match the queue.
    "UPDATE main.docs SET pinned_clock = o.clock FROM src.meta_outbox o\n"
    "WHERE o.uid = docs.uid AND o.field = 'pinned'",
    "UPDATE main.docs SET pin_rank = o.value, pin_rank_clock = o.clock FROM src.meta_outbox o\n"
    "WHERE o.uid = docs.uid AND o.field = 'pin_rank'",
    "UPDATE main.docs SET archived_clock = o.clock FROM src.meta_outbox o\n"
    "WHERE o.uid = docs.uid AND o.field = 'archived'",
    "UPDATE main.docs SET folder_clock = o.clock FROM src.meta_outbox o\n"
    "WHERE o.uid = docs.uid AND o.field = 'folder'",
    "UPDATE main.docs SET folder_rank = o.value, folder_rank_clock = o.clock FROM src.meta_outbox "
    "o\n"
    "WHERE o.uid = docs.uid AND o.field = 'folder_rank'",
    "UPDATE main.docs SET deleted_clock = o.clock FROM src.meta_outbox o\n"
    "WHERE o.uid = docs.uid AND IFNULL(o.field, '') NOT IN ('pinned', 'pin_rank', 'archived', "
    "'folder', 'folder_rank')",
    "DELETE FROM src.meta_outbox",
    "DELETE FROM src.docs",
};

}  // namespace

std::optional<std::int64_t> Store::moveDrafts(Store& target) {
  std::error_code ec;
  if (&target == this || std::filesystem::equivalent(url_, target.url_, ec)) {
    diag("sqlite: refused to move drafts into their own database");
    return std::nullopt;
  }
  Connection& db = target.db_;
  if (!db.query("ATTACH DATABASE ? AS src", {url_.string()})) return std::nullopt;
  std::optional<std::int64_t> moved;
  {
    Transaction tx(db.forWrite());
    std::int64_t count = 0;
    bool ok = tx.active() && db.query("SELECT COUNT(*) FROM src.docs", {},
                                      [&](const Row& row) { count = row.integer(0); });
    for (const char* step : kMoveSteps) {
      if (!ok) break;
      ok = db.query(step);
    }
    if (ok && tx.commit()) moved = count;
  }
  db.query("DETACH DATABASE src");
  if (!moved) diag("sqlite: moving drafts failed; both databases are unchanged");
  return moved;
}

}  // namespace tvn
