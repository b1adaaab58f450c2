// The library operations on 10,000 drafts: a list reload with every derived list read once
// (with the store unchanged since the last reload, and after one change),
// trashing 500 chosen drafts in one group operation (with its notice and undo), then
// undoing it, and the editor page's save of a draft in the middle of the list. The model runs on a real database in a private temporary home.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "../bench_library.h"
#include "model/editor_page.h"

namespace tvn {
namespace {

constexpr int kDrafts = 10000;
constexpr int kChosen = 500;
constexpr int kFolders = 20;

// One model over a library of kDrafts drafts: every tenth pinned, every seventh archived,
// a few in the trash, half of them filed in kFolders folders. Made once per run.
struct Fixture : bench::BenchModel {
  Fixture() {
    Store& store = *model->store;
    std::vector<std::string> folders;
    for (int f = 0; f < kFolders; ++f) {
      folders.push_back(Store::newUid());
      store.writeFolder(folders.back(), "Folder " + std::to_string(f), f + 1, false, f % 2 == 0, 1);
    }
    bench::addDrafts(store, kDrafts, [&](int i, const std::string& uid) {
      if (i % 10 == 0) store.setMeta(uid, "pinned", true, model->clock());
      if (i % 7 == 0) store.setMeta(uid, "archived", true, model->clock());
      if (i % 97 == 0) store.setMeta(uid, "deleted", true, model->clock());
      if (i % 2 == 0) store.setFolder(uid, folders[i % kFolders], model->clock());
    });
    // Built as a session of edits would leave it, then checkpointed as a restart would.
    sqlite3* raw = nullptr;
    if (sqlite3_open(model->store->url().c_str(), &raw) == SQLITE_OK)
      sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    model->library.reloadList();
    for (const auto& d : model->library.liveDocs()) {
      if (chosen.size() == kChosen) break;
      if (d.uid.back() < 'n') chosen.push_back(d.uid);  // spread over the list
    }
  }

  std::vector<std::string> chosen;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Every list the sidebar and the drafts list show, read once.
size_t readDerivedLists(const AppModel& m) {
  size_t shown = m.library.liveDocs().size() + m.library.listedDocs().size() +
                 m.library.archivedDocs().size() + m.library.pinned().size() +
                 m.library.recent().size();
  for (const auto& f : m.library.folders()) shown += m.library.folderDocs(f.uid).size();
  return shown;
}

void BM_ReloadListWithDerivedLists(benchmark::State& state) {
  AppModel& m = *fixture().model;
  for (auto _ : state) {
    m.library.reloadList();
    benchmark::DoNotOptimize(readDerivedLists(m));
  }
}
BENCHMARK(BM_ReloadListWithDerivedLists)->Unit(benchmark::kMillisecond);

// The same after one draft changed (a pin, as another machine's would arrive), so the reload
// reads every draft from the store again: the full read, not the one that finds nothing new.
void BM_ReloadListAfterAChange(benchmark::State& state) {
  Fixture& f = fixture();
  AppModel& m = *f.model;
  bool pinned = false;
  for (auto _ : state) {
    state.PauseTiming();
    pinned = !pinned;
    m.store->setMeta(f.chosen.front(), "pinned", pinned, m.clock());
    state.ResumeTiming();
    m.library.reloadList();
    benchmark::DoNotOptimize(readDerivedLists(m));
  }
}
BENCHMARK(BM_ReloadListAfterAChange)->Unit(benchmark::kMillisecond);

// The two parts of the above: the store's read of all drafts, and the model's lists.
void BM_StoreListAlone(benchmark::State& state) {
  AppModel& m = *fixture().model;
  for (auto _ : state) benchmark::DoNotOptimize(m.store->list());
}
BENCHMARK(BM_StoreListAlone)->Unit(benchmark::kMillisecond);

void BM_DerivedListsAlone(benchmark::State& state) {
  AppModel& m = *fixture().model;
  for (auto _ : state) benchmark::DoNotOptimize(readDerivedLists(m));
}
BENCHMARK(BM_DerivedListsAlone)->Unit(benchmark::kMillisecond);

void BM_TrashManyWithNoticeAndUndo(benchmark::State& state) {
  Fixture& f = fixture();
  AppModel& m = *f.model;
  for (auto _ : state) {
    m.library.trashMany(f.chosen);
    state.PauseTiming();
    m.library.restoreMany(f.chosen, true);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TrashManyWithNoticeAndUndo)->Unit(benchmark::kMillisecond);

void BM_UndoTrashMany(benchmark::State& state) {
  Fixture& f = fixture();
  AppModel& m = *f.model;
  for (auto _ : state) {
    state.PauseTiming();
    m.library.trashMany(f.chosen);
    auto undo = m.noticeUndo();
    state.ResumeTiming();
    undo();
  }
}
BENCHMARK(BM_UndoTrashMany)->Unit(benchmark::kMillisecond);

// A save as the page sends one while the user types, of a draft that is not the open one: it
// is stored and its row replaced in the list where it stands.
void BM_PageSaveInTheList(benchmark::State& state) {
  Fixture& f = fixture();
  AppModel& m = *f.model;
  op::Save save;
  save.uid = f.chosen[f.chosen.size() / 2];
  save.state = PageBytes{true, Bytes{1, 2, 3}};
  save.words = 2;
  int64_t seq = 0;
  for (auto _ : state) {
    ++seq;
    save.ySeq = save.snapSeq = seq;
    save.title = "Saved " + std::to_string(seq);
    save.plain = save.title + " text";
    if (m.session.handleStore(StoreRequest{save}) != Json(true)) {
      state.SkipWithError("the save was not stored");
      break;
    }
  }
}
BENCHMARK(BM_PageSaveInTheList)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tvn
