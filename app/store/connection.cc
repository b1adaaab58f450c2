#include "store/connection.h"

#include <string>

#include "base/diag.h"

namespace tvn {
namespace {

std::string errorOf(sqlite3* db) {
  const char* message = db ? sqlite3_errmsg(db) : nullptr;
  return message ? message : "?";
}

// Leaves a cached statement ready for its next use, whatever path the run took.
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;
  ~ResetOnExit() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_;
};

// Holds the connection's mutex for a whole statement run. Each SQLite call takes it again,
// but a thread that holds it already takes it without an atomic operation: reading a row's
// thirteen columns no longer locks and unlocks thirteen times. The mutex is recursive, so a
// reader may run other statements; without one (a single-threaded build) this does nothing.
class HoldMutex {
 public:
  explicit HoldMutex(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(mutex_); }
  HoldMutex(const HoldMutex&) = delete;
  HoldMutex& operator=(const HoldMutex&) = delete;
  ~HoldMutex() { sqlite3_mutex_leave(mutex_); }

 private:
  sqlite3_mutex* mutex_;
};

}  // namespace

std::unique_ptr<Connection> Connection::reading(const std::filesystem::path& file) {
  sqlite3* handle = nullptr;
  const int rc =
      sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  auto db = std::make_unique<Connection>(handle);  // closes the handle on every path
  if (rc != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(handle, 2000);
  return db;
}

Connection::~Connection() {
  cache_.clear();
  sqlite3_close_v2(db_);  // a null handle is a harmless no-op
}

bool Connection::query(std::string_view sql, std::initializer_list<Arg> args, RowReader reader) {
  if (!db_) {
    diag("sqlite prepare: no open database");
    return failed();
  }
  // A statement still stepping (a reader that runs the same SQL again) gets a private copy.
  Statement own;
  sqlite3_stmt* stmt = nullptr;
  auto cached = cache_.find(sql);
  if (cached != cache_.end() && !sqlite3_stmt_busy(cached->second.get())) {
    stmt = cached->second.get();
  } else {
    sqlite3_stmt* fresh = nullptr;
    bool keep = cached == cache_.end();
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                keep ? SQLITE_PREPARE_PERSISTENT : 0, &fresh, nullptr);
    if (rc != SQLITE_OK || !fresh) {
      sqlite3_finalize(fresh);
      diag("sqlite prepare: " + errorOf(db_));
      return failed();
    }
    if (keep) {
      stmt = fresh;
      cache_.emplace(std::string(sql), Statement(fresh));
    } else {
      own = Statement(fresh);
      stmt = fresh;
    }
  }
  if (held_ && !inside_ && !sqlite3_stmt_readonly(stmt)) setAsideHeld();
  HoldMutex held(db_);
  ResetOnExit reset(stmt);

  int index = 1;
  for (const Arg& arg : args) arg.bindTo(stmt, index++);

  int rc;
  Row row(stmt);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (reader) reader(row);
  }
  if (rc != SQLITE_DONE) {
    diag("sqlite step: " + errorOf(db_));
    return failed();
  }
  return true;
}

bool Connection::holdWrite() {
  if (held_) return false;
  if (!execSql(db_, "BEGIN")) return failed();
  held_ = true;
  inside_ = false;
  return true;
}

void Connection::setAsideHeld() {
  if (!held_ || inside_) return;
  diag("sqlite: a held write was set aside for another write");
  dropHeld();
}

void Connection::dropHeld() {
  if (!held_) return;
  held_ = false;
  inside_ = false;
  if (sqlite3_get_autocommit(db_) == 0) execSql(db_, "ROLLBACK");
}

bool Connection::commitHeld() {
  if (!writeHeld()) {
    dropHeld();
    return false;
  }
  held_ = false;
  inside_ = false;
  if (execSql(db_, "COMMIT")) return true;
  // A commit that failed leaves the transaction open: undo it rather than keep half a write.
  if (sqlite3_get_autocommit(db_) == 0) execSql(db_, "ROLLBACK");
  return failed();
}

}  // namespace tvn
