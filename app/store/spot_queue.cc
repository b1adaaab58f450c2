// The desktop-search queue: the triggers of the drafts table (schema.cc) add a row for every
// draft that appears, changes its title, text or trash state, or goes; the indexer
// (model/desktop_search.h) reads the rows oldest first (store/spot_read.h, off the main
// thread) and takes them away once the index has them. Every statement on the queue outside
// the schema is here.
#include "store/sql.h"
#include "store/store.h"
#include "store/text.h"

namespace tvn {
namespace {

constexpr const char* kSpotItemSql =
    "SELECT " TVN_DOC_COLUMNS ", plain FROM docs WHERE uid = ? AND deleted_at IS NULL";

}  // namespace

std::vector<Store::SpotQueued> Store::spotQueueOn(Connection& db, std::int64_t limit) {
  std::vector<SpotQueued> out;
  db.query("SELECT seq, uid FROM spot_queue ORDER BY seq LIMIT ?", {limit}, [&](const Row& row) {
    out.push_back({row.integer(0), row.text(1)});
  });
  return out;
}

std::optional<Store::SpotDoc> Store::spotItemOn(Connection& db, std::string_view uid) {
  std::optional<SpotDoc> found;
  db.query(kSpotItemSql, {uid},
           [&](const Row& row) { found = SpotDoc{readRow(row), row.text(13)}; });
  if (found && found->row.title.empty() && text::trimWhiteSpace(found->plain).empty()) {
    return std::nullopt;
  }
  return found;
}

std::vector<Store::SpotQueued> Store::spotQueue(std::int64_t limit) {
  return spotQueueOn(db_, limit);
}

std::optional<Store::SpotDoc> Store::spotItem(std::string_view uid) {
  return spotItemOn(db_, uid);
}

bool Store::spotTake(const std::vector<SpotQueued>& rows) {
  if (pageHeld()) return false;
  // One commit for the batch rather than one per row; the rows are still taken one by one.
  Transaction tx(db_.forWrite());
  bool ok = true;
  for (const auto& row : rows) {
    ok = query("DELETE FROM spot_queue WHERE seq = ? AND uid = ?", {row.seq, row.uid}) && ok;
  }
  return (!tx.active() || tx.commit()) && ok;
}

bool Store::spotRequeue(std::string_view uid) {
  bool ok = query("DELETE FROM spot_queue WHERE uid = ?", {uid});
  return query("INSERT INTO spot_queue (uid) VALUES (?)", {uid}) && ok;
}

std::optional<std::int64_t> Store::spotRequeueSome(std::int64_t after, std::int64_t limit) {
  if (pageHeld()) return std::nullopt;
  std::optional<std::int64_t> last;
  if (!query("SELECT MAX(rowid) FROM (SELECT rowid FROM docs WHERE rowid > ? ORDER BY rowid "
             "LIMIT ?)",
             {after, limit},
             [&](const Row& row) {
               if (!row.isNull(0)) last = row.integer(0);
             }))
    return std::nullopt;
  if (!last) return after;
  // Trashed drafts too: the drain takes out of the index whatever must not be found. A draft
  // already queued moves behind every other row, as the triggers queue it.
  if (!query("INSERT OR REPLACE INTO spot_queue (uid) SELECT uid FROM docs WHERE rowid > ? AND "
             "rowid <= ? ORDER BY rowid",
             {after, *last}))
    return std::nullopt;
  return last;
}

}  // namespace tvn
