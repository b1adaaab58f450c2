// The full-text index's upkeep. The drafts table's triggers (schema.cc) note in fts_due each
// draft whose title or text changed, or that went, with what the index still holds for it;
// here the index drops what it held and takes the draft as it is now, a slice at a time.
#include "store/store.h"

namespace tvn {
namespace {

// The first due drafts with the size of what indexing each one reads: the text the index
// drops and the text it takes. A slice takes at most this many, whatever its budget.
constexpr std::int64_t kDueRead = 64;
constexpr const char* kDueSizes =
    "SELECT f.doc, coalesce(length(f.title) + coalesce(length(f.plain), length(d.plain)), 0) + "
    "coalesce(length(d.title) + length(d.plain), 0)\n"
    "FROM fts_due f LEFT JOIN docs d ON d.rowid = f.doc ORDER BY f.doc LIMIT ?";
// Each due draft's old entry out and its new one in, one draft after the other, in one
// statement: the index keeps what a statement writes in memory and writes it out as a segment
// at the statement's end, where a draft's removal and re-entry then come together as one
// change. (A NULL title is a draft the index holds nothing of; a NULL text beside a title is
// the text the draft still has; a draft that has gone is no longer in docs and gets no new
// entry.)
constexpr const char* kReindex =
    "INSERT INTO docs_fts (docs_fts, rowid, title, plain)\n"
    "SELECT command, doc, title, plain FROM (\n"
    "  SELECT 'delete' AS command, f.doc AS doc, f.title AS title,\n"
    "    coalesce(f.plain, d.plain) AS plain, 0 AS step\n"
    "  FROM fts_due f LEFT JOIN docs d ON d.rowid = f.doc\n"
    "  WHERE f.doc <= ?1 AND f.title IS NOT NULL\n"
    "  UNION ALL\n"
    "  SELECT NULL, d.rowid, d.title, d.plain, 1 FROM fts_due f JOIN docs d ON d.rowid = f.doc\n"
    "  WHERE f.doc <= ?1)\n"
    "ORDER BY doc, step";
constexpr const char* kTakeDue = "DELETE FROM fts_due WHERE doc <= ?";

}  // namespace

bool Store::indexDue() {
  bool due = false;
  query("SELECT EXISTS (SELECT 1 FROM fts_due)", {},
        [&](const Row& row) { due = row.integer(0) != 0; });
  return due;
}

std::optional<bool> Store::indexSome(std::int64_t budget) {
  if (pageHeld()) return std::nullopt;
  std::optional<std::int64_t> last;
  std::int64_t taken = 0;
  std::int64_t rows = 0;
  bool more = false;
  const bool read = query(kDueSizes, {kDueRead}, [&](const Row& row) {
    ++rows;
    if (last && taken >= budget) {
      more = true;
      return;
    }
    last = row.integer(0);
    taken += row.integer(1);
  });
  if (!read) return std::nullopt;
  if (!last) return false;
  Transaction tx(db_.forWrite());
  const bool ok =
      query(kReindex, {*last}) && query(kTakeDue, {*last}) && (!tx.active() || tx.commit());
  if (!ok) return std::nullopt;
  return more || (rows == kDueRead && indexDue());
}

bool Store::indexAll() {
  for (;;) {
    auto more = indexSome(std::int64_t{1} << 20);
    if (!more) return false;
    if (!*more) return true;
  }
}

}  // namespace tvn
