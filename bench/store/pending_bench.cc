// Counting the drafts with unsent updates over 10,000 drafts: the sync status asks after
// every page save and list reload, so it must not walk the whole library when nothing, or
// little, waits.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_db.h"
#include "store/store.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;
using bench::benchFile;
using bench::benchUids;

// A copy of the shared database with `waiting` drafts holding one unsent update each.
fs::path withPending(int waiting) {
  fs::path file = benchFile().parent_path() / ("pending-" + std::to_string(waiting) + ".sqlite");
  fs::copy_file(benchFile(), file, fs::copy_options::overwrite_existing);
  Store store(file);
  const Bytes update{1, 2, 3};
  for (int i = 0; i < waiting; ++i) store.addPending(benchUids()[i * 7], "c1", 1, update);
  return file;
}

void BM_PendingCount(benchmark::State& state) {
  const int waiting = static_cast<int>(state.range(0));
  Store store(withPending(waiting));
  for (auto _ : state) benchmark::DoNotOptimize(store.pendingCount());
  // Read once more outside the timed loop: a value written through DoNotOptimize's in-out
  // operand is not reliably the one computed (a sanitized build read back 0 here).
  const std::int64_t counted = store.pendingCount();
  state.counters["drafts"] = bench::kDrafts;
  state.counters["waiting"] = static_cast<double>(counted);
  if (counted != waiting) state.SkipWithError("wrong count");
}
BENCHMARK(BM_PendingCount)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tvn
