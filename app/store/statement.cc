#include "store/statement.h"

#include <string>

#include "base/diag.h"
#include "base/utf8.h"

namespace tvn {

int Arg::bindTo(sqlite3_stmt* stmt, int index) const {
  // SQLITE_STATIC: the runner clears bindings before the viewed values go away, so SQLite
  // need not copy two-kilobyte texts on every save.
  switch (kind_) {
    case Kind::Null:
      return sqlite3_bind_null(stmt, index);
    case Kind::Text:
      return sqlite3_bind_text64(stmt, index, text_.data(), text_.size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
    case Kind::Int:
      return sqlite3_bind_int64(stmt, index, int_);
    case Kind::Real:
      return sqlite3_bind_double(stmt, index, real_);
    case Kind::Blob:
      if (blob_.empty()) return sqlite3_bind_zeroblob(stmt, index, 0);
      return sqlite3_bind_blob64(stmt, index, blob_.data(), blob_.size(), SQLITE_STATIC);
  }
  return sqlite3_bind_null(stmt, index);
}

std::string Row::text(int col) const {
  // Ask for the pointer first, then the length, as SQLite documents.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (!p) return {};
  // Another program (or an older file) may have put any bytes into a text column.
  return validUtf8(std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))));
}

std::optional<std::string> Row::optText(int col) const {
  if (isNull(col)) return std::nullopt;
  return text(col);
}

std::optional<double> Row::optReal(int col) const {
  if (isNull(col)) return std::nullopt;
  return real(col);
}

Bytes Row::bytes(int col) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
  if (!p) return {};
  return Bytes(p, p + sqlite3_column_bytes(stmt_, col));
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

bool execSql(sqlite3* db, const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return true;
  diag(std::string("sqlite: ") + (message ? message : "?"));
  sqlite3_free(message);
  return false;
}

Transaction::Transaction(sqlite3* db) : db_(db) {
  active_ = execSql(db_, "BEGIN");
}

Transaction::~Transaction() {
  // A failed statement may already have ended the transaction (SQLite rolls back on some
  // errors by itself); only roll back what is still open.
  if (active_ && !sqlite3_get_autocommit(db_)) execSql(db_, "ROLLBACK");
}

bool Transaction::commit() {
  if (!active_) return false;
  if (!execSql(db_, "COMMIT")) return false;
  active_ = false;
  return true;
}

}  // namespace tvn
