// Search with snippets, merging a page of remote drafts (one write with its cursor, as the
// sync run merges a page) and reading the outboxes, each
// beside the same SQL run directly through SQLite (see drafts_bench.cc for the pairing).
#include <benchmark/benchmark.h>

#include "bench_db.h"
#include "store/sql.h"
#include "store/store.h"

namespace tvn::bench {
namespace {

std::string columnText(sqlite3_stmt* s, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  return p ? std::string(p, sqlite3_column_bytes(s, col)) : std::string();
}

// Reads every row's columns into strings and numbers, as a hand-written caller would.
size_t drain(sqlite3_stmt* stmt) {
  size_t bytes = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
        bytes += columnText(stmt, c).size();
      } else {
        bytes += static_cast<size_t>(sqlite3_column_int64(stmt, c));
      }
    }
  }
  sqlite3_reset(stmt);
  return bytes;
}

void searchPair(benchmark::State& state, const char* query, const char* sql, std::string arg) {
  Store store(benchFile());
  RawDb raw;
  sqlite3_stmt* stmt = raw.prepare(sql);
  pair(
      state, [&] { benchmark::DoNotOptimize(store.search(query, 200)); },
      [&] {
        sqlite3_bind_text(stmt, 1, arg.data(), static_cast<int>(arg.size()), SQLITE_STATIC);
        int limit = 2;
        if (sqlite3_bind_parameter_count(stmt) == 3) {
          sqlite3_bind_text(stmt, 2, arg.data(), static_cast<int>(arg.size()), SQLITE_STATIC);
          limit = 3;
        }
        sqlite3_bind_int(stmt, limit, 200);
        benchmark::DoNotOptimize(drain(stmt));
      });
}

void BM_SearchPhrase(benchmark::State& state) {
  searchPair(state, "harbour light", sql::kSearchFts, "\"harbour light\"");
}
BENCHMARK(BM_SearchPhrase)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchTwoCharacters(benchmark::State& state) {
  searchPair(state, "qu", sql::kSearchLike, "%qu%");
}
BENCHMARK(BM_SearchTwoCharacters)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MergePageOf500(benchmark::State& state) {
  Store store(benchFile());
  RawDb raw;
  sqlite3_stmt* trash = raw.prepare("SELECT 1 FROM docs WHERE uid = ? AND deleted_at IS NOT NULL");
  sqlite3_stmt* upsert = raw.prepare(sql::kApplyRemoteDoc);
  sqlite3_stmt* titleTrash = raw.prepare(sql::kApplyRemoteTitleAndTrash);
  sqlite3_stmt* kv = raw.prepare("INSERT OR REPLACE INTO kv (key, value) VALUES ('cursor', ?)");
  const auto& uids = benchUids();
  std::int64_t clock = 1;
  pair(
      state,
      [&] {
        // The page as the sync run merges it: one write, committed with its cursor.
        Store::PageWrite page(store);
        page.step([&] {
          for (int i = 0; i < 500; ++i) {
            RemoteDoc d{.uid = uids[static_cast<size_t>(i)],
                        .title = "Merged",
                        .words = 10,
                        .ySeq = clock,
                        .pinned = true,
                        .pinnedClock = clock,
                        .archivedClock = clock,
                        .updatedAt = "2024-05-01T10:00:00Z"};
            benchmark::DoNotOptimize(store.applyRemote(d));
          }
          return true;
        });
        if (!page.commit(std::to_string(clock))) state.SkipWithError("the page was not committed");
        ++clock;
      },
      [&] {
        sqlite3_exec(raw.get(), "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 500; ++i) {
          const std::string& uid = uids[static_cast<size_t>(i)];
          double updated = *Store::date("2024-05-01T10:00:00Z");
          auto bindUid = [&](sqlite3_stmt* s, int at) {
            sqlite3_bind_text(s, at, uid.data(), static_cast<int>(uid.size()), SQLITE_STATIC);
          };
          bindUid(trash, 1);
          benchmark::DoNotOptimize(drain(trash));
          bindUid(upsert, 1);
          sqlite3_bind_text(upsert, 2, "Merged", -1, SQLITE_STATIC);
          sqlite3_bind_int64(upsert, 3, 10);
          sqlite3_bind_double(upsert, 4, updated);
          sqlite3_bind_double(upsert, 5, updated);
          sqlite3_bind_int64(upsert, 6, clock);
          sqlite3_bind_int(upsert, 7, 1);
          sqlite3_bind_int64(upsert, 8, clock);
          sqlite3_bind_null(upsert, 9);
          // The deletion's clock, the pin rank and its clock; archived and its clock; the
          // folder (none) and its clock; the folder rank and its clock.
          const std::int64_t values[] = {0, 0, 0, 0, clock, 0, 0, 0, 0};
          for (int p = 0; p < 9; ++p) sqlite3_bind_int64(upsert, p + 10, values[p]);
          sqlite3_bind_null(upsert, 15);
          sqlite3_step(upsert);
          sqlite3_reset(upsert);
          bindUid(titleTrash, 1);
          sqlite3_bind_text(titleTrash, 2, "Merged", -1, SQLITE_STATIC);
          sqlite3_bind_int64(titleTrash, 3, clock);
          sqlite3_bind_null(titleTrash, 4);
          sqlite3_bind_int64(titleTrash, 5, 0);
          sqlite3_step(titleTrash);
          sqlite3_reset(titleTrash);
        }
        const std::string cursor = std::to_string(clock);
        sqlite3_bind_text(kv, 1, cursor.data(), static_cast<int>(cursor.size()), SQLITE_STATIC);
        sqlite3_step(kv);
        sqlite3_reset(kv);
        sqlite3_exec(raw.get(), "COMMIT", nullptr, nullptr, nullptr);
      });
}
BENCHMARK(BM_MergePageOf500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadOutboxes(benchmark::State& state) {
  Store store(benchFile());
  RawDb raw;
  const auto& uids = benchUids();
  for (RawDb* db : {&raw, new RawDb(benchFile())}) {
    sqlite3_exec(db->get(), "BEGIN; UPDATE docs SET on_server = 1;", nullptr, nullptr, nullptr);
    for (int i = 0; i < 1000; ++i) {
      std::string uid = uids[static_cast<size_t>(i)];
      std::string n = std::to_string(i);
      std::string sql =
          "INSERT OR REPLACE INTO meta_outbox (uid, field, value, clock) VALUES ('" + uid +
          "', 'pinned', 1, " + n +
          ");INSERT OR REPLACE INTO folder_outbox (uid, field, text, "
          "clock) VALUES ('f" +
          n + "', 'name', 'Folder', " + n +
          ");INSERT OR REPLACE INTO note_outbox (uid, field, text, clock) VALUES ('n" + n +
          "', 'body', 'A note of the log', " + n + ");";
      sqlite3_exec(db->get(), sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db->get(), "COMMIT", nullptr, nullptr, nullptr);
    if (db != &raw) delete db;
  }
  sqlite3_stmt* meta = raw.prepare(sql::kMetaOutbox);
  sqlite3_stmt* folders = raw.prepare(sql::kFolderOutbox);
  sqlite3_stmt* notes = raw.prepare(sql::kNoteOutbox);
  pair(
      state,
      [&] {
        benchmark::DoNotOptimize(store.metaOutbox());
        benchmark::DoNotOptimize(store.folderOutbox());
        benchmark::DoNotOptimize(store.noteOutbox());
      },
      [&] {
        benchmark::DoNotOptimize(drain(meta));
        benchmark::DoNotOptimize(drain(folders));
        benchmark::DoNotOptimize(drain(notes));
      });
}
BENCHMARK(BM_ReadOutboxes)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tvn::bench
