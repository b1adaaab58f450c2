// Shared by the store tests: a fresh folder per test, a store on a file in it, a second
// raw connection to look at (or tamper with) the file, and a capture of diagnostic lines.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/diag.h"
#include "store/store.h"

namespace tvn::testing {

// A temporary folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Direct SQLite access to a database file, for setting up and checking rows.
class Raw {
 public:
  explicit Raw(const std::filesystem::path& file);
  ~Raw();
  sqlite3* get() const { return db_; }
  // Runs SQL; fails the test on error.
  void exec(const std::string& sql);
  // The first column of the first row as text ("NULL" for NULL, "" when there is no row).
  std::string value(const std::string& sql);
  std::int64_t integer(const std::string& sql) {
    std::string text = "0";  // no row reads as 0
    text += value(sql);
    return std::stoll(text);
  }
  std::vector<std::string> column(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
};

// Collects the diagnostic lines written while it lives.
class DiagCapture {
 public:
  DiagCapture();
  ~DiagCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(const std::string& part) const;

 private:
  std::vector<std::string> lines_;
  DiagSink previous_;
};

class StoreTest : public ::testing::Test {
 protected:
  StoreTest();
  std::filesystem::path file() const { return dir_.path() / "drafts.sqlite"; }
  Store& store() { return *store_; }
  Raw& raw();
  void reopen();

  // A saved draft: text in, with an optional state.
  void save(const std::string& uid, const std::string& title, const std::string& plain,
            bool current = true, std::int64_t ySeq = 1);

  TempDir dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Raw> raw_;
};

}  // namespace tvn::testing
