// What a list refresh pays per row for its texts: a plain and a counted translation, and
// the relative time of each row in its three shapes.
#include <benchmark/benchmark.h>

#include "model/l10n.h"

namespace tvn {
namespace {

const char* kTable = R"({
  "app.time.just_now": "just now",
  "app.folder.moved": "Moved to {name}",
  "library.toast.trashed_many.one": "{count} draft moved to the trash",
  "library.toast.trashed_many.other": "{count} drafts moved to the trash"
})";

constexpr double kNow = 1718452800;

void BM_TranslatePlaceholder(benchmark::State& state) {
  L10n::use("en", kTable);
  for (auto _ : state) benchmark::DoNotOptimize(t("app.folder.moved", {{"name", "Work"}}));
}
BENCHMARK(BM_TranslatePlaceholder);

void BM_TranslateCounted(benchmark::State& state) {
  L10n::use("en", kTable);
  for (auto _ : state) benchmark::DoNotOptimize(t("library.toast.trashed_many", {}, 1234));
}
BENCHMARK(BM_TranslateCounted);

// The argument is how long ago the moment was, in seconds.
void BM_When(benchmark::State& state) {
  L10n::use("en", kTable);
  double moment = kNow - static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(L10n::when(moment, kNow));
}
BENCHMARK(BM_When)->Arg(10)->Arg(3600)->Arg(30 * 86400)->Arg(400 * 86400);

}  // namespace
}  // namespace tvn
