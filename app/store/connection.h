// One open SQLite connection with the statement runner every store query goes through.
// Prepared statements are kept per SQL text for the life of the connection, so repeated
// queries skip parsing; their results are the same as preparing afresh.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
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

  // Runs one statement: binds `args` to parameters 1..n, calls `reader` for each row, and
  // reports whether it prepared and ran to the end. Failures are logged as
  // "sqlite prepare: ..." or "sqlite step: ..."; rows already read stay read.
  bool query(std::string_view sql, std::initializer_list<Arg> args = {}, RowReader reader = {});

  // Runs SQL text of one or more statements without arguments or rows.
  bool exec(const char* sql) { return execSql(db_, sql) || failed(); }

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

  sqlite3* db_;
  std::uint64_t failures_ = 0;
  // Declared after db_, so destroyed (finalised) before the connection closes.
  std::unordered_map<std::string, Statement, TextHash, std::equal_to<>> cache_;
};

}  // namespace tvn
