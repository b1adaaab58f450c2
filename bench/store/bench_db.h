// A database of 10,000 drafts of about 2,000 characters each, built once per run, and the
// pairing that times a store operation beside the same SQL run directly through SQLite.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tvn::bench {

inline constexpr int kDrafts = 10000;

// The store's database file (built on first use), an identical copy for the raw side, and
// the uids of their drafts, newest first.
const std::filesystem::path& benchFile();
const std::filesystem::path& rawBenchFile();
const std::vector<std::string>& benchUids();

// About `chars` characters of word-like text with a line break every few sentences,
// different for each seed.
std::string prose(std::uint64_t seed, size_t chars = 2000);

// A raw connection to the raw side's file, with statements prepared once.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file = rawBenchFile());
  ~RawDb();
  sqlite3* get() const { return db_; }
  // Prepares once; the statement lives as long as this connection.
  sqlite3_stmt* prepare(const char* sql);

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> stmts_;
};

// CPU time this thread has used, in nanoseconds.
double threadCpuNs();

// Times `store` and `raw` in turns inside one benchmark; the iteration time is the store's,
// and the counters give both means (by the clock and in the thread's CPU time) and their ratio.
// `setup` runs untimed before each pair.
void pair(benchmark::State& state, const std::function<void()>& store,
          const std::function<void()>& raw, const std::function<void()>& setup = {});

}  // namespace tvn::bench
