// Thin RAII layer over SQLite's C interface: arguments, prepared statements that finalise
// themselves, row readers and transactions that roll back unless committed.
// It knows nothing of the schema; the Store builds every query on top of it.
#pragma once

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tvn {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// One statement argument. It only views text and bytes: the caller's values outlive the
// statement run, which clears its bindings before returning.
class Arg {
 public:
  enum class Kind { Null, Text, Int, Real, Blob };

  Arg(std::nullopt_t) {}
  Arg(std::nullptr_t) {}
  Arg(std::string_view v) : kind_(Kind::Text), text_(v) {}
  Arg(const std::string& v) : Arg(std::string_view(v)) {}
  Arg(const char* v) : Arg(std::string_view(v)) {}
  Arg(bool v) : kind_(Kind::Int), int_(v ? 1 : 0) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Arg(T v)
      : kind_(Kind::Int), int_(static_cast<std::int64_t>(v)) {}
  Arg(double v) : kind_(Kind::Real), real_(v) {}
  Arg(ByteView v) : kind_(Kind::Blob), blob_(v) {}
  Arg(const Bytes& v) : Arg(ByteView(v)) {}
  template <class T>
  Arg(const std::optional<T>& v) : Arg(v ? Arg(*v) : Arg(nullptr)) {}

  // Binds this value to parameter `index` (1-based). Text and blobs keep their exact byte
  // length, so embedded NUL characters survive; empty bytes bind a zero-length blob.
  int bindTo(sqlite3_stmt* stmt, int index) const;

 private:
  Kind kind_ = Kind::Null;
  std::string_view text_;
  std::int64_t int_ = 0;
  double real_ = 0;
  ByteView blob_;
};

// The current row of a stepping statement, as a row reader sees it.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

  bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  // NULL reads as empty text; ill-formed UTF-8 comes back mended (base/utf8.h).
  std::string text(int col) const;
  std::optional<std::string> optText(int col) const;
  std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  // Any value other than 0 is true.
  bool flag(int col) const { return integer(col) != 0; }
  double real(int col) const { return sqlite3_column_double(stmt_, col); }
  std::optional<double> optReal(int col) const;
  // NULL and a zero-length blob both read as empty bytes.
  Bytes bytes(int col) const;

 private:
  sqlite3_stmt* stmt_;
};

// A callable that reads one row, passed by reference: no allocation per query.
class RowReader {
 public:
  RowReader() = default;
  template <class F>
  requires(!std::same_as<std::remove_cvref_t<F>, RowReader> && std::invocable<F&, const Row&>)
      RowReader(F&& f)  // NOLINT: implicit on purpose, lambdas are passed in place
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* obj, const Row& row) {
          (*static_cast<std::remove_reference_t<F>*>(obj))(row);
        }) {}

  explicit operator bool() const { return call_ != nullptr; }
  void operator()(const Row& row) const { call_(obj_, row); }

 private:
  void* obj_ = nullptr;
  void (*call_)(void*, const Row&) = nullptr;
};

// Owns one prepared statement and finalises it when destroyed.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs SQL text without arguments or rows (sqlite3_exec); logs "sqlite: <message>" and
// returns false on failure.
bool execSql(sqlite3* db, const char* sql);

// BEGIN on construction; ROLLBACK on destruction unless commit() succeeded.
class Transaction {
 public:
  explicit Transaction(sqlite3* db);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // False when BEGIN failed; nothing then is rolled back.
  bool active() const { return active_; }
  // True when COMMIT succeeded; after a failed commit the destructor rolls back.
  bool commit();

 private:
  sqlite3* db_;
  bool active_ = false;
};

}  // namespace tvn
