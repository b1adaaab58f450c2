// The model's start-up, "model.init" to "model.ready": with an empty library and with one of
// 10,000 drafts. The whole start of the real program is measured by bench_gui.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "../../tests/common/fake_page.h"
#include "model/app_model.h"
#include "platform/defaults.h"
#include "store/store.h"

namespace tvn {
namespace {

// A data folder whose signed-out database holds `drafts` drafts of about 2,000 characters.
std::filesystem::path library(int drafts) {
  static std::map<int, std::filesystem::path> made;
  if (auto it = made.find(drafts); it != made.end()) return it->second;
  char pattern[] = "/tmp/tvn-bench-XXXXXX";
  std::filesystem::path root = mkdtemp(pattern);
  std::filesystem::create_directories(root / "data");
  Store store(root / "data" / "drafts.sqlite");
  std::string plain;
  while (plain.size() < 2000) plain += "Words of a draft that is long enough to be real. ";
  const Bytes state(512, 7);
  for (int i = 0; i < drafts; ++i) {
    auto uid = Store::newUid();
    store.saveDoc(uid, "Draft " + std::to_string(i), state, 1, 1, plain, 300, std::nullopt, true);
  }
  store.indexAll();
  made[drafts] = root;
  return root;
}

void BM_ModelStart(benchmark::State& state) {
  auto root = library(static_cast<int>(state.range(0)));
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("TVN_DATA_DIR", (root / "data").c_str(), 1);
  Defaults::resetCache();
  for (auto _ : state) {
    ModelServices services;
    services.makeEditor = [](const BootInputs&, auto, PageLinks links) {
      return std::make_unique<testing::FakePage>(std::move(links));
    };
    auto model = std::make_unique<AppModel>(std::move(services));
    benchmark::DoNotOptimize(model->library.docs().size());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ModelStart)
    ->Arg(0)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
}  // namespace tvn

namespace tvn {
namespace {

// The draft list alone, the largest step of start-up.
void BM_StoreList(benchmark::State& state) {
  auto root = library(static_cast<int>(state.range(0)));
  Store store(root / "data" / "drafts.sqlite");
  for (auto _ : state) benchmark::DoNotOptimize(store.list().size());
}
BENCHMARK(BM_StoreList)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvn
