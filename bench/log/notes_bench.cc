// The notes log at its loaded size: 2,000 notes of about 200 characters in 50 threads, with
// 100 tags. Measured: the reload of the notes, the tag index, the off notes, the threads
// with their names, and adding one note end to end (write, queue, reload). The model runs
// on a real database in a private temporary home.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "../bench_library.h"
#include "store/outbox.h"

namespace tvn {
namespace {

constexpr int kNotes = 2000;
constexpr int kThreads = 50;
constexpr int kTags = 100;

struct Fixture : bench::BenchModel {
  Fixture() {
    std::vector<std::string> firsts;
    for (int i = 0; i < kNotes; ++i) {
      const std::string uid = Store::newUid();
      std::string body = "Note " + std::to_string(i) + " about #Tag" + std::to_string(i % kTags) +
                         " and #tag" + std::to_string((i * 7) % kTags) + "# with more words";
      while (body.size() < 200) body += " and some more plain words of the note";
      NoteChange change;
      change.body = body.substr(0, 200);
      if (i < kThreads) {
        firsts.push_back(uid);
        change.done = i % 5 == 0;
      } else if (i % 4 == 0) {
        change.line = firsts[i % kThreads];
      }
      model->store->writeNote(uid, change, model->clock(), 1700000000000 + i * 60000);
    }
    model->log.reload();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_NotesReload(benchmark::State& state) {
  auto& log = fixture().model->log;
  for (auto _ : state) log.reload();
  state.counters["notes"] = static_cast<double>(log.notes().size());
}
BENCHMARK(BM_NotesReload)->Unit(benchmark::kMillisecond);

void BM_TagIndex(benchmark::State& state) {
  const auto& notes = fixture().model->log.notes();
  for (auto _ : state) benchmark::DoNotOptimize(NotesLog::noteTagIndex(notes));
  state.counters["tags"] = static_cast<double>(NotesLog::noteTagIndex(notes).size());
}
BENCHMARK(BM_TagIndex)->Unit(benchmark::kMillisecond);

void BM_OffNotes(benchmark::State& state) {
  const auto& notes = fixture().model->log.notes();
  for (auto _ : state) benchmark::DoNotOptimize(NotesLog::offNotes(notes));
}
BENCHMARK(BM_OffNotes)->Unit(benchmark::kMillisecond);

void BM_ThreadsWithNames(benchmark::State& state) {
  const auto& notes = fixture().model->log.notes();
  for (auto _ : state) benchmark::DoNotOptimize(NotesLog::matters(notes));
  state.counters["threads"] = static_cast<double>(NotesLog::matters(notes).size());
}
BENCHMARK(BM_ThreadsWithNames)->Unit(benchmark::kMillisecond);

void BM_AddNote(benchmark::State& state) {
  auto& log = fixture().model->log;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        log.addNote("A quick note about #Tag3 and the plan", false, std::nullopt));
}
BENCHMARK(BM_AddNote)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvn
