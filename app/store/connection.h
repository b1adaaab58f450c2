// One open SQLite connection with the statement runner every store query goes through.
// Prepared statements are kept per SQL text for the life of the connection, so repeated
// queries skip parsing; their results are the same as preparing afresh.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/statement.h"

namespace tvn {

class Connection {
 public:
  // Takes ownership of an open handle (or none).
  explicit Connection(sqlite3* db = nullptr) : db_(db) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* get() const { return db_; }

  // A read-only connection to `file` of a thread's own, waiting up to two seconds for a
  // writer to finish rather than fail; none when the file cannot be opened. Never logs.
  static std::unique_ptr<Connection> reading(const std::filesystem::path& file);

  // Runs one statement: binds `args` to parameters 1..n, calls `reader` for each row, and
  // reports whether it prepared and ran to the end. Failures are logged as
  // "sqlite prepare: ..." or "sqlite step: ..."; rows already read stay read.
  bool query(std::string_view sql, std::initializer_list<Arg> args = {}, RowReader reader = {});

  // Runs SQL text of one or more statements without arguments or rows.
  bool exec(const char* sql) {
    setAsideHeld();
    return execSql(db_, sql) || failed();
  }

  // ---- A write held open across turns of the main loop ----
  // One long write (a page of the service's changes) may be done in steps with the main loop
  // turning in between, and still be committed or undone as one. Between its steps, any
  // other write on this connection first sets the held write aside (rolls it back): the
  // user's own changes must never be undone with work that may still fail, nor wait for it.
  // Reads in between see the held write's changes so far.
  bool holdWrite();
  // Begun, and neither set aside nor ended by SQLite itself (a full disk rolls back).
  bool writeHeld() const { return held_ && sqlite3_get_autocommit(db_) == 0; }
  // Brackets the held write's own steps: their writes join it.
  void insideHeld(bool inside) { inside_ = inside; }
  // Commits the held write; false (and nothing kept) when it was set aside or COMMIT failed.
  bool commitHeld();
  // Undoes the held write, if it is still open.
  void dropHeld();
  // The handle, for a transaction of the caller's own: a held write is set aside first.
  sqlite3* forWrite() {
    setAsideHeld();
    return db_;
  }

  // Statements that failed on this connection so far.
  std::uint64_t failures() const { return failures_; }

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  bool failed() {
    ++failures_;
    return false;
  }
  // Rolls a held write back unless the caller is one of its steps.
  void setAsideHeld();

  sqlite3* db_;
  std::uint64_t failures_ = 0;
  bool held_ = false;
  bool inside_ = false;
  // Declared after db_, so destroyed (finalised) before the connection closes.
  std::unordered_map<std::string, Statement, TextHash, std::equal_to<>> cache_;
};

}  // namespace tvn
