// The draft operations the editor and start-up run most, each beside the same SQL run
// directly through SQLite. The raw side prepares once and binds with SQLITE_STATIC, the
// best a hand-written caller could do; both sides produce the same values (rows, Base64
// state, excerpt), so the ratio is the cost of the store's layer alone.
#include <benchmark/benchmark.h>

#include "bench_db.h"
#include "store/base64.h"
#include "store/sql.h"
#include "store/store.h"

namespace tvn::bench {
namespace {

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Copies the text, since SQLite's pointer is valid only until the next step or reset. The explicit
// length keeps embedded zero bytes. NULL comes back as an empty string, so callers that must tell
// the two apart check the column type first.
std::string columnText(sqlite3_stmt* s, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  return p ? std::string(p, sqlite3_column_bytes(s, col)) : std::string();
}

// The column numbers follow the select order of sql::kList; a change to that query's columns has
// to be matched here.
DocRow rawRow(sqlite3_stmt* s) {
  DocRow d;
  d.uid = columnText(s, 0);
  d.title = columnText(s, 1);
  d.excerpt = columnText(s, 2);
  d.words = sqlite3_column_int64(s, 3);
  if (sqlite3_column_type(s, 4) != SQLITE_NULL) d.lang = columnText(s, 4);
  d.pinned = sqlite3_column_int64(s, 5) != 0;
  d.createdAt = sqlite3_column_double(s, 6);
  d.updatedAt = sqlite3_column_double(s, 7);
  if (sqlite3_column_type(s, 8) != SQLITE_NULL) d.deletedAt = sqlite3_column_double(s, 8);
  d.pinKey = sqlite3_column_int64(s, 9);
  d.archived = sqlite3_column_int64(s, 10) != 0;
  if (sqlite3_column_type(s, 11) != SQLITE_NULL) d.folder = columnText(s, 11);
  // An empty folder is treated like NULL, so a draft without a folder has one form.
  if (d.folder && d.folder->empty()) d.folder.reset();
  d.folderKey = sqlite3_column_int64(s, 12);
  return d;
}

// Overwrites rows among the 500 newest drafts with the same title, state and text, so the table
// does not grow however many iterations run.
void BM_SaveExistingDraft(benchmark::State& state) {
  Store store(benchFile());
  RawDb raw;
  sqlite3_stmt* save = raw.prepare(sql::kSaveDoc);
  const auto& uids = benchUids();
  const std::string plain = prose(12345);
  const Bytes yState(2000, 7);
  size_t turn = 0;
  pair(
      state,
      [&] { store.saveDoc(uids[turn % 500], "Saved title", yState, 5, 5, plain, 350, "en", true); },
      [&] {
        const std::string& uid = uids[turn % 500];
        // The excerpt is derived inside the timed part, because saveDoc too is handed only the
        // plain text.
        std::string excerpt = Store::excerpt(plain);
        double t = nowSeconds();
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so each bound buffer has to
        // stay alive and unchanged until the step is done. The excerpt dies with this call; the
        // next call binds its own before stepping again.
        sqlite3_bind_text(save, 1, uid.data(), static_cast<int>(uid.size()), SQLITE_STATIC);
        sqlite3_bind_text(save, 2, "Saved title", -1, SQLITE_STATIC);
        sqlite3_bind_blob(save, 3, yState.data(), static_cast<int>(yState.size()), SQLITE_STATIC);
        sqlite3_bind_int64(save, 4, 5);
        sqlite3_bind_int64(save, 5, 5);
        sqlite3_bind_text(save, 6, plain.data(), static_cast<int>(plain.size()), SQLITE_STATIC);
        sqlite3_bind_text(save, 7, excerpt.data(), static_cast<int>(excerpt.size()), SQLITE_STATIC);
        sqlite3_bind_int64(save, 8, 350);
        sqlite3_bind_text(save, 9, "en", 2, SQLITE_STATIC);
        sqlite3_bind_double(save, 10, t);
        sqlite3_bind_double(save, 11, t);
        sqlite3_bind_int(save, 12, 1);
        sqlite3_step(save);
        // Without the reset, the next call's binds would be refused as misuse.
        sqlite3_reset(save);
        ++turn;
      });
}
// Manual time makes the store's time set by pair the reported one; otherwise the raw side and the
// setup would count too.
BENCHMARK(BM_SaveExistingDraft)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ListDrafts(benchmark::State& state) {
  Store store(benchFile());
  RawDb raw;
  sqlite3_stmt* list = raw.prepare(sql::kList);
  pair(
      state, [&] { benchmark::DoNotOptimize(store.list()); },
      [&] {
        std::vector<DocRow> rows;
        while (sqlite3_step(list) == SQLITE_ROW) rows.push_back(rawRow(list));
        // Ends the read and rewinds the statement, so the next turn starts at the first row and
        // sees current data.
        sqlite3_reset(list);
        benchmark::DoNotOptimize(rows);
      });
}
BENCHMARK(BM_ListDrafts)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Record(benchmark::State& state) {
  Store store(benchFile());
  RawDb raw;
  sqlite3_stmt* doc = raw.prepare(sql::kRecord);
  sqlite3_stmt* kv = raw.prepare(sql::kKv);
  const auto& uids = benchUids();
  size_t turn = 0;
  pair(
      state, [&] { benchmark::DoNotOptimize(store.record(uids[(turn * 7919) % uids.size()])); },
      [&] {
        // 7,919 shares no factor with 10,000, so the raw side visits every draft before repeating
        // one, and successive lookups land far apart: 0, 7,919, 5,838, 3,757.
        const std::string& uid = uids[(turn++ * 7919) % uids.size()];
        std::optional<DraftRecord> found;
        sqlite3_bind_text(doc, 1, uid.data(), static_cast<int>(uid.size()), SQLITE_STATIC);
        while (sqlite3_step(doc) == SQLITE_ROW) {
          DraftRecord r;
          r.uid = columnText(doc, 0);
          r.title = columnText(doc, 1);
          const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(doc, 2));
          int n = sqlite3_column_bytes(doc, 2);
          // Encoding copies the blob before the next step invalidates its pointer; 3,000 bytes
          // become 4,000 characters. A NULL or empty blob leaves yState unset.
          if (blob && n > 0) r.yState = base64Encode(ByteView(blob, static_cast<size_t>(n)));
          r.ySeq = sqlite3_column_int64(doc, 3);
          r.snapSeq = sqlite3_column_int64(doc, 4);
          if (sqlite3_column_type(doc, 5) != SQLITE_NULL) r.json = columnText(doc, 5);
          r.onServer = sqlite3_column_int64(doc, 6) != 0;
          r.remoteSeq = sqlite3_column_int64(doc, 7);
          r.createdAt = sqlite3_column_double(doc, 8);
          r.updatedAt = sqlite3_column_double(doc, 9);
          // Moving hands over the long encoded state without copying it.
          found = std::move(r);
        }
        sqlite3_reset(doc);
        // The key is a named local because the static binding needs it alive through the step. A
        // matching row alone marks the draft as recovered; its value is not read.
        std::string key = "recovered:" + uid;
        sqlite3_bind_text(kv, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        while (sqlite3_step(kv) == SQLITE_ROW) found->recovered = true;
        sqlite3_reset(kv);
        benchmark::DoNotOptimize(found);
      });
}
BENCHMARK(BM_Record)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Each turn first trashes 50 drafts 40 days ago on each side (untimed), then purges them.
void BM_PurgeTrash(benchmark::State& state) {
  Store store(benchFile());
  RawDb raw;
  // The setup writes through connections of its own, so the new rows' pages are not left warm in
  // the page caches of the timed connections.
  RawDb setupStore(benchFile());
  RawDb setupRaw;
  sqlite3_stmt* select = raw.prepare(sql::kTrashedBefore);
  sqlite3_stmt* delDoc = raw.prepare("DELETE FROM docs WHERE uid = ?");
  sqlite3_stmt* delPending = raw.prepare("DELETE FROM pending WHERE uid = ?");
  sqlite3_stmt* delBases = raw.prepare("DELETE FROM bases WHERE uid = ?");
  sqlite3_stmt* delOutbox = raw.prepare("DELETE FROM meta_outbox WHERE uid = ?");
  const char* insertSql =
      "INSERT INTO docs (uid, title, plain, excerpt, words, created_at, updated_at, deleted_at) "
      "VALUES (?, 'Old', ?, ?, 350, 1, 1, ?)";
  // 30 days in seconds. Drafts trashed 40 days ago, 3,456,000 seconds, lie ten days beyond this
  // limit, so the purge picks them up.
  const double month = 2592000;
  std::uint64_t seed = 0;
  sqlite3_stmt* insertStore = setupStore.prepare(insertSql);
  sqlite3_stmt* insertRaw = setupRaw.prepare(insertSql);
  auto trash = [&](RawDb& db, sqlite3_stmt* insert) {
    // One transaction for the batch spares a commit for each of the 50 inserts.
    sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
    double old = nowSeconds() - 40 * 86400;
    for (int i = 0; i < 50; ++i) {
      // The order matters: the excerpt is made from the text declared just before it.
      std::string uid = Store::newUid(), plain = prose(++seed), excerpt = Store::excerpt(plain);
      sqlite3_bind_text(insert, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, plain.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, excerpt.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 4, old);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
  };
  // Both files get a batch before each pair, so each side has 50 drafts to purge. The seed runs on
  // across them: the first turn uses 1 to 50 for the store's file and 51 to 100 for the raw one.
  auto trashSome = [&] {
    trash(setupStore, insertStore);
    trash(setupRaw, insertRaw);
  };
  pair(
      state, [&] { store.purgeTrash(month); },
      [&] {
        // The uids are collected before anything is deleted, because SQLite does not define what a
        // running select returns once rows of its table are deleted.
        std::vector<std::string> uids;
        sqlite3_bind_double(select, 1, nowSeconds() - month);
        while (sqlite3_step(select) == SQLITE_ROW) uids.push_back(columnText(select, 0));
        sqlite3_reset(select);
        for (const auto& uid : uids) {
          // Removes the draft and whatever the three side tables hold under its uid: 50 drafts
          // make 200 executions. The uid bound without a copy lives in the vector until the loop
          // ends.
          for (sqlite3_stmt* del : {delDoc, delPending, delBases, delOutbox}) {
            sqlite3_bind_text(del, 1, uid.data(), static_cast<int>(uid.size()), SQLITE_STATIC);
            sqlite3_step(del);
            sqlite3_reset(del);
          }
        }
      },
      trashSome);
}
BENCHMARK(BM_PurgeTrash)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvn::bench
