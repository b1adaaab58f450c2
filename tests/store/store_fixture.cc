/*
 * Sets up and tears down what a store test works on: a temporary folder, the store in it and a raw
 * SQLite connection to the same file. The store opens with the fixture, the raw connection at its
 * first use. Members are destroyed in reverse order, so both connections close before the folder
 * is removed. SQL errors are reported as test failures rather than thrown.
 */
#include "store_fixture.h"

#include <cstdlib>

namespace tvn::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tvn-store-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a buffer it may change.
  const char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  // A test may have taken away rights on the folder, which would stop the removal. The error_code
  // overloads keep the destructor from throwing.
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

Raw::Raw(const std::filesystem::path& file) {
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
  // Waits up to two seconds for a lock the store holds instead of failing at once.
  sqlite3_busy_timeout(db_, 2000);
}

Raw::~Raw() {
  sqlite3_close(db_);
}

void Raw::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << (message ? message : "?");
  }
  sqlite3_free(message);
}

std::vector<std::string> Raw::column(const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
    return out;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The byte count keeps text after an embedded NUL, which a plain C string would cut off.
    out.push_back(p ? std::string(p, sqlite3_column_bytes(stmt, 0)) : "NULL");
  }
  sqlite3_finalize(stmt);
  return out;
}

std::string Raw::value(const std::string& sql) {
  auto values = column(sql);
  return values.empty() ? "" : values.front();
}

DiagCapture::DiagCapture() {
  // The sink holds this object's address, so it must be replaced before the object goes; the
  // destructor puts the previous one back.
  previous_ = setDiagSink([this](std::string_view line) { lines_.emplace_back(line); });
}

DiagCapture::~DiagCapture() {
  setDiagSink(std::move(previous_));
}

bool DiagCapture::contains(const std::string& part) const {
  for (const auto& line : lines_) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

StoreTest::StoreTest() {
  store_ = std::make_unique<Store>(file());
}

Raw& StoreTest::raw() {
  if (!raw_) raw_ = std::make_unique<Raw>(file());
  return *raw_;
}

void StoreTest::reopen() {
  // Both connections close before the file is opened again; a reference from raw() or store()
  // taken earlier is dangling afterwards.
  raw_.reset();
  store_.reset();
  store_ = std::make_unique<Store>(file());
}

void StoreTest::save(const std::string& uid, const std::string& title, const std::string& plain,
                     bool current, std::int64_t ySeq) {
  const Bytes state{1, 2, 3};
  ASSERT_TRUE(store().saveDoc(uid, title, state, ySeq, ySeq, plain, 2, "en", current));
}

}  // namespace tvn::testing
