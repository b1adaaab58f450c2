// Search with snippets, merging a page of remote drafts (one write with its cursor, as the
// sync run merges a page) and reading the outboxes, each
// beside the same SQL run directly through SQLite (see drafts_bench.cc for the pairing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

// What each page of 500 changes does to its drafts.
enum class PageKind {
  // Renames them: every page re-indexes their text for search, as a page of renamed drafts
  // does, not only the first one the file meets.
  Rename,
  // Moves them to the trash or out of it, turn about, under the titles they have.
  Trash,
};

void mergePages(benchmark::State& state, PageKind kind) {
  Store store(benchFile());
  RawDb raw;
  sqlite3_stmt* trash = raw.prepare("SELECT 1 FROM docs WHERE uid = ? AND deleted_at IS NOT NULL");
  sqlite3_stmt* upsert = raw.prepare(sql::kApplyRemoteDoc);
  sqlite3_stmt* kv = raw.prepare("INSERT OR REPLACE INTO kv (key, value) VALUES ('cursor', ?)");
  const auto& uids = benchUids();
  const double updated = *Store::date("2024-05-01T10:00:00Z");
  // Both sides count their pages on across the runs of these benchmarks, which share the
  // files: the count gives the page its titles, its clocks and its trash turn.
  static std::int64_t storePages = 0, rawPages = 0;
  auto titleOf = [&](std::int64_t page) {
    return kind == PageKind::Rename ? "Merged " + std::to_string(page) : std::string("Merged");
  };
  auto trashes = [&](std::int64_t page) { return kind == PageKind::Trash && page % 2 == 1; };
  auto trashClock = [&](std::int64_t page) { return kind == PageKind::Trash ? page : 0; };
  if (kind == PageKind::Trash) {
    // Under the titles these pages give, so that none of them renames its drafts.
    const char* same = "UPDATE docs SET title = 'Merged' WHERE title IS NOT 'Merged'";
    sqlite3_exec(raw.get(), same, nullptr, nullptr, nullptr);
    sqlite3_exec(RawDb(benchFile()).get(), same, nullptr, nullptr, nullptr);
  }
  // The longest page of each side, beside the means that pair() gives.
  double storeLongest = 0, rawLongest = 0;
  // The search index's upkeep the store's pages leave, done after each page as the model
  // does it, a slice a turn of the main loop; untimed by pair(), measured here.
  double indexLongest = 0, indexTotal = 0;
  std::int64_t indexedPages = 0;
  auto indexPage = [&] {
    if (!store.indexDue()) return;
    for (bool more = true; more;) {
      const auto t0 = std::chrono::steady_clock::now();
      more = store.indexSome(Store::kIndexSlice).value_or(false);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      indexLongest = std::max(indexLongest, ms);
      indexTotal += ms;
    }
    ++indexedPages;
  };
  // The raw side's triggers leave the same upkeep due; it is done untimed.
  auto indexRaw = [&] { Store(rawBenchFile()).indexAll(); };
  auto longest = [](double& most, auto t0) {
    most = std::max(
        most,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  };
  pair(
      state,
      [&] {
        // The page as the sync run merges it: one write, committed with its cursor.
        const auto t0 = std::chrono::steady_clock::now();
        const std::int64_t page = ++storePages + 1;
        const std::string title = titleOf(page);
        Store::PageWrite write(store);
        write.step([&] {
          for (int i = 0; i < 500; ++i) {
            RemoteDoc d{.uid = uids[static_cast<size_t>(i)],
                        .title = title,
                        .words = 10,
                        .ySeq = page,
                        .pinned = true,
                        .pinnedClock = page,
                        .deleted = trashes(page),
                        .deletedClock = trashClock(page),
                        .archivedClock = page,
                        .updatedAt = "2024-05-01T10:00:00Z"};
            benchmark::DoNotOptimize(store.applyRemote(d));
          }
          return true;
        });
        if (!write.commit(std::to_string(page))) state.SkipWithError("the page was not committed");
        longest(storeLongest, t0);
      },
      [&] {
        const auto t0 = std::chrono::steady_clock::now();
        const std::int64_t page = ++rawPages + 1;
        const std::string title = titleOf(page);
        sqlite3_exec(raw.get(), "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 500; ++i) {
          const std::string& uid = uids[static_cast<size_t>(i)];
          auto bindUid = [&](sqlite3_stmt* s, int at) {
            sqlite3_bind_text(s, at, uid.data(), static_cast<int>(uid.size()), SQLITE_STATIC);
          };
          auto bindDeletion = [&](sqlite3_stmt* s, int at) {
            if (trashes(page)) {
              sqlite3_bind_double(s, at, updated);
            } else {
              sqlite3_bind_null(s, at);
            }
          };
          bindUid(trash, 1);
          const bool wasTrashed = drain(trash) > 0;
          bindUid(upsert, 1);
          sqlite3_bind_text(upsert, 2, title.c_str(), -1, SQLITE_STATIC);
          sqlite3_bind_int64(upsert, 3, 10);
          sqlite3_bind_double(upsert, 4, updated);
          sqlite3_bind_double(upsert, 5, updated);
          sqlite3_bind_int64(upsert, 6, page);
          sqlite3_bind_int(upsert, 7, 1);
          sqlite3_bind_int64(upsert, 8, page);
          bindDeletion(upsert, 9);
          // The deletion's clock, the pin rank and its clock; archived and its clock; the
          // folder (none) and its clock; the folder rank and its clock.
          const std::int64_t values[] = {trashClock(page), 0, 0, 0, page, 0, 0, 0, 0};
          for (int p = 0; p < 9; ++p) sqlite3_bind_int64(upsert, p + 10, values[p]);
          sqlite3_bind_null(upsert, 15);
          // The merged row says whether the draft is in the trash now.
          const bool trashedNow = drain(upsert) > 0;
          benchmark::DoNotOptimize(wasTrashed && !trashedNow);
        }
        const std::string cursor = std::to_string(page);
        sqlite3_bind_text(kv, 1, cursor.data(), static_cast<int>(cursor.size()), SQLITE_STATIC);
        sqlite3_step(kv);
        sqlite3_reset(kv);
        sqlite3_exec(raw.get(), "COMMIT", nullptr, nullptr, nullptr);
        longest(rawLongest, t0);
      },
      [&] {
        indexPage();
        indexRaw();
      });
  indexPage();
  indexRaw();
  state.counters["store_max_ms"] = storeLongest;
  state.counters["raw_max_ms"] = rawLongest;
  // The index's upkeep of a page: its longest slice, and all of its slices together.
  state.counters["index_slice_max_ms"] = indexLongest;
  state.counters["index_page_ms"] =
      indexedPages ? indexTotal / static_cast<double>(indexedPages) : 0;
}

void BM_MergePageOf500(benchmark::State& state) {
  mergePages(state, PageKind::Rename);
}
BENCHMARK(BM_MergePageOf500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_MergeTrashPageOf500(benchmark::State& state) {
  mergePages(state, PageKind::Trash);
}
BENCHMARK(BM_MergeTrashPageOf500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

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
