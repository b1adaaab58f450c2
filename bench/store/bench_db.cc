/*
 * Builds one library of drafts on first use, copies it to a second file, and times pairs of
 * operations against the two. The first call to benchFile, rawBenchFile or benchUids constructs a
 * shared static database, and later calls return the same one, so rows changed by one benchmark
 * stay changed for those that run after it. RawDb opens its own connection to one of the files and
 * owns the statements prepared on it. pair runs both sides of a comparison in each iteration and
 * reports their means.
 */
#include "bench_db.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include <time.h>

#include "store/rank.h"
#include "store/store.h"

namespace tvn::bench {
namespace {

namespace fs = std::filesystem;

struct BuiltDb {
  fs::path dir;
  fs::path file;
  fs::path rawFile;
  std::vector<std::string> uids;

  BuiltDb() {
    std::string pattern = (fs::temp_directory_path() / "tvn-bench-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    file = dir / "store.sqlite";
    rawFile = dir / "raw.sqlite";
    { Store store(file); }
    // The Store above created the tables and is already destroyed, so this direct connection can
    // fill them.
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // One transaction holds all the inserts; otherwise SQLite would commit each row separately.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO docs (uid, title, y_state, y_seq, snap_seq, plain, excerpt, "
        "words, lang, created_at, updated_at) VALUES (?, ?, ?, 1, 1, ?, ?, 350, 'en', ?, ?)",
        -1, &insert, nullptr);
    std::string state(3000, 's');
    for (int i = 0; i < kDrafts; ++i) {
      std::string uid = Store::newUid();
      std::string plain = prose(i);
      std::string title = "Draft " + std::to_string(i);
      std::string excerpt = Store::excerpt(plain);
      // One second apart: draft 0 gets 1,700,000,000 and draft 9,999 gets 1,700,009,999, so a
      // higher number is a newer draft.
      double t = 1.7e9 + i;
      sqlite3_bind_text(insert, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(insert, 3, state.data(), static_cast<int>(state.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, plain.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, excerpt.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 6, t);
      sqlite3_bind_double(insert, 7, t);
      sqlite3_step(insert);
      sqlite3_reset(insert);
      uids.push_back(uid);
    }
    sqlite3_finalize(insert);
    // The checkpoint must follow the COMMIT, since it cannot run inside the open transaction.
    sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Indexed for search, as a library the application has had for a while is.
    Store(file).indexAll();
    // Rows went in oldest first; after this, index 0 is draft 9,999.
    std::reverse(uids.begin(), uids.end());
    // Two identical files: each side has its database to itself, as the application has.
    fs::copy_file(file, rawFile);
  }
  ~BuiltDb() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

BuiltDb& built() {
  static BuiltDb db;
  return db;
}

}  // namespace

const fs::path& benchFile() {
  return built().file;
}
const fs::path& rawBenchFile() {
  return built().rawFile;
}
const std::vector<std::string>& benchUids() {
  return built().uids;
}

std::string prose(std::uint64_t seed, size_t chars) {
  static const char* kWords[] = {"the",     "draft",  "river",   "morning", "quiet",   "letter",
                                 "window",  "garden", "between", "across",  "winter",  "story",
                                 "change",  "people", "little",  "promise", "harbour", "light",
                                 "station", "summer", "reading", "number",  "careful", "open"};
  std::mt19937_64 rng(seed);
  std::string out;
  // The last word can overshoot: at most 7 letters and a two-character ending after size chars -
  // 1, so 2,000 gives up to 2,008 and the reserve avoids a reallocation.
  out.reserve(chars + 16);
  int inSentence = 0;
  while (out.size() < chars) {
    out += kWords[rng() % std::size(kWords)];
    // A sentence can end from its twelfth word on, with a chance of one in three at each word;
    // about a quarter of the endings break the line.
    if (++inSentence >= 12 && rng() % 3 == 0) {
      out += rng() % 4 == 0 ? ".\n" : ". ";
      inSentence = 0;
    } else {
      out += ' ';
    }
  }
  return out;
}

RawDb::RawDb(const fs::path& file) {
  sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // As the store sets its connection.
  sqlite3_exec(db_, "PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16384", nullptr, nullptr,
               nullptr);
  addRank(db_);
}

RawDb::~RawDb() {
  // Statements go first, because sqlite3_close refuses to close a connection that still has some.
  // Finalizing a null statement does nothing.
  for (auto* stmt : stmts_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

sqlite3_stmt* RawDb::prepare(const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  // The persistent flag tells SQLite that the statement will be kept and reused for long.
  sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  stmts_.push_back(stmt);
  return stmt;
}

double threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void pair(benchmark::State& state, const std::function<void()>& store,
          const std::function<void()>& raw, const std::function<void()>& setup) {
  using Clock = std::chrono::steady_clock;
  double storeNs = 0, rawNs = 0, storeCpuNs = 0, rawCpuNs = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    if (setup) setup();
    // The thread's own CPU time beside the clock's: on a machine busy with other work the
    // clock also counts the time the thread waited for a processor.
    auto timed = [&](const std::function<void()>& op, double& cpuNs) {
      // The CPU clock is read outside the wall-clock span, so its own calls do not lengthen the
      // wall time.
      const double cpu0 = threadCpuNs();
      auto t0 = Clock::now();
      op();
      const double wall = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
      cpuNs += threadCpuNs() - cpu0;
      return wall;
    };
    // Alternate who goes first, so neither always meets a warm or a cold cache.
    double s, r;
    if (n % 2 == 0) {
      s = timed(store, storeCpuNs);
      r = timed(raw, rawCpuNs);
    } else {
      r = timed(raw, rawCpuNs);
      s = timed(store, storeCpuNs);
    }
    storeNs += s;
    rawNs += r;
    ++n;
    // The library takes seconds, and uses this value only for benchmarks registered with
    // UseManualTime.
    state.SetIterationTime(s / 1e9);
  }
  // Nanosecond totals become mean microseconds: 2,000,000 ns over 4 iterations gives 500.
  state.counters["store_us"] = storeNs / n / 1000;
  state.counters["raw_us"] = rawNs / n / 1000;
  state.counters["ratio"] = rawNs > 0 ? storeNs / rawNs : 0;
  state.counters["store_cpu_us"] = storeCpuNs / n / 1000;
  state.counters["raw_cpu_us"] = rawCpuNs / n / 1000;
}

}  // namespace tvn::bench
