#include "store/list_read.h"

#include <sqlite3.h>

#include "store/sql.h"
#include "store/statement.h"
#include "store/store.h"

namespace tvn {
namespace {

// SQLite's count of commits by other connections, as this one sees the file; nothing on
// failure. Read without Connection::query, which logs.
std::optional<std::int64_t> dataVersion(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  Statement stmt(raw);
  if (sqlite3_step(raw) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(raw, 0);
}

// `sql` prepared on `db`, or null; without logging.
sqlite3_stmt* prepared(Connection& db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql, -1, &raw, nullptr) == SQLITE_OK) return raw;
  sqlite3_finalize(raw);
  return nullptr;
}

}  // namespace

std::optional<ListRead> ListRead::of(const std::filesystem::path& file) {
  auto db = Connection::reading(file);
  if (!db) return std::nullopt;
  sqlite3* handle = db->get();
  sqlite3_stmt* raw = prepared(*db, sql::kList);
  if (!raw) return std::nullopt;
  Statement list(raw);
  // The version is read inside the list's read transaction, so that it names the very state
  // the rows come from.
  if (sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
  std::vector<DocRow> rows;
  const Row row(raw);
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) rows.push_back(Store::readRow(row));
  auto version = rc == SQLITE_DONE ? dataVersion(handle) : std::nullopt;
  sqlite3_reset(raw);
  sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
  if (!version) return std::nullopt;
  ListRead read(std::move(db), *version);
  read.rows = std::move(rows);
  return read;
}

std::optional<std::vector<std::string>> ListRead::needingSync(const std::filesystem::path& file) {
  auto db = Connection::reading(file);
  if (!db) return std::nullopt;
  sqlite3_stmt* raw = prepared(*db, sql::kNeedingSync);
  if (!raw) return std::nullopt;
  Statement query(raw);
  std::vector<std::string> uids;
  const Row row(raw);
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) uids.push_back(row.text(0));
  if (rc != SQLITE_DONE) return std::nullopt;
  return uids;
}

bool ListRead::current() {
  return db_ && dataVersion(db_->get()) == version_;
}

}  // namespace tvn
