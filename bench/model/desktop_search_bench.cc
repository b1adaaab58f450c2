// The desktop search index at the size of a large library of 10,000 drafts of about 2,000
// characters: draining all of them into the index after they changed, with the longest
// stretch the main loop waited for one batch; and the provider's query as the shell asks it
// on each key press, with the descriptions of the first five results. The index's work runs
// on its worker thread; the longest turn is what the main loop itself waited.
#include <benchmark/benchmark.h>

#include <glibmm/main.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/desktop_search.h"
#include "model/l10n.h"
#include "platform/defaults.h"
#include "platform/search_provider.h"
#include "store/store.h"

namespace tvn {
namespace {

constexpr int kDrafts = 10000;

const char* const kWords[] = {
    "the",    "of",      "and",     "to",      "in",      "a",       "is",      "that",   "for",
    "it",     "as",      "was",     "with",    "be",      "by",      "on",      "not",    "he",
    "this",   "are",     "or",      "his",     "from",    "at",      "which",   "but",    "have",
    "an",     "had",     "they",    "you",     "were",    "their",   "one",     "all",    "we",
    "river",  "stone",   "garden",  "letter",  "window",  "morning", "light",   "winter", "road",
    "market", "meeting", "plan",    "budget",  "report",  "draft",   "chapter", "story",  "field",
    "summer", "bridge",  "station", "kitchen", "forest",  "island",  "village", "table",  "paper",
    "music",  "evening", "harvest", "voyage",  "lantern", "meadow",  "orchard", "ledger", "quarry",
};

// Text of about `chars` characters, the first words most frequent; "harbour" in one draft of
// a thousand.
std::string text(std::mt19937& random, size_t chars, bool harbour) {
  static const std::vector<double> weights = [] {
    std::vector<double> w;
    for (size_t n = 0; n < std::size(kWords); ++n) w.push_back(1.0 / double(n + 1));
    return w;
  }();
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::string out = harbour ? "harbour " : "";
  while (out.size() < chars) {
    out += kWords[pick(random)];
    out += out.size() % 90 < 8 ? ".\n" : " ";
  }
  return out;
}

struct Library {
  ~Library() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
  std::unique_ptr<Store> store;
  std::shared_ptr<SearchIndex> index;
  std::shared_ptr<DesktopSearch> spot;
};

// Nothing here waits for a pause: the benchmark drives the drain itself.
Task<void> never(std::chrono::milliseconds) {
  co_await awaitCallback<bool>([](auto) {});
}

Library& library() {
  static Library l;
  if (!l.dir.empty()) return l;
  {
    char pattern[] = "/tmp/tvn-bench-XXXXXX";
    l.dir = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", (l.dir / "config").c_str(), 1);
    Defaults::resetCache();
    L10n::use("en");
    l.store = std::make_unique<Store>(l.dir / "drafts.sqlite");
    std::mt19937 random(7);
    for (int n = 0; n < kDrafts; ++n) {
      char uid[16];
      snprintf(uid, sizeof uid, "b%011d", n);
      l.store->createDoc(uid, "Draft " + std::to_string(n), "{}", text(random, 2000, n % 1000 == 0),
                         300, std::nullopt);
    }
    l.store->indexAll();
    l.index = makeFileSearchIndex(l.dir / "search-index.sqlite");
    l.spot = std::make_shared<DesktopSearch>(l.index, never, true);
    l.spot->use(*l.store, std::nullopt);
  }
  return l;
}

// Turns the main loop until the task has its answer.
template <class T>
T finish(Task<T> task) {
  std::optional<T> out;
  auto keep = [](Task<T> t, std::optional<T>& o) -> Task<void> { o = co_await t; }(std::move(task),
                                                                                   out);
  auto context = Glib::MainContext::get_default();
  while (!keep.done()) context->iteration(true);
  return std::move(*out);
}

void finish(const Task<void>& task) {
  auto context = Glib::MainContext::get_default();
  while (!task.done()) context->iteration(true);
}

void BM_DrainTenThousandChanged(benchmark::State& state) {
  auto& lib = library();
  auto context = Glib::MainContext::get_default();
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    finish(lib.index->removeAll());
    lib.store->spotRequeueSome(0, kDrafts);
    state.ResumeTiming();

    // A ticker at the drain's own priority sees every turn the drain leaves to the loop.
    auto last = std::chrono::steady_clock::now();
    auto ticker = Glib::signal_idle().connect([&] {
      auto now = std::chrono::steady_clock::now();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      return true;
    });
    finish(lib.spot->drain());
    ticker.disconnect();
  }
  state.counters["longest_turn_ms"] = longest;
  state.counters["indexed"] = double(finish(lib.index->search({"Draft"}, kDrafts + 1)).size());
}
BENCHMARK(BM_DrainTenThousandChanged)->Unit(benchmark::kMillisecond)->Iterations(2);

// What the shell asks on each key press: the result set, then the first five descriptions.
void BM_ProviderQuery(benchmark::State& state, std::vector<std::string> terms) {
  auto& lib = library();
  if (finish(lib.index->search({"Draft"}, 1)).empty()) {
    lib.store->spotRequeueSome(0, kDrafts);
    finish(lib.spot->drain());
  }
  SearchProvider provider(lib.index, {});
  size_t found = 0;
  for (auto _ : state) {
    auto results = finish(provider.resultSet(terms));
    found = results.size();
    results.resize(std::min<size_t>(results.size(), 5));
    g_variant_unref(g_variant_ref_sink(finish(provider.metas(results))));
  }
  state.counters["results"] = double(found);
}
BENCHMARK_CAPTURE(BM_ProviderQuery, common_word, std::vector<std::string>{"the"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProviderQuery, rare_word, std::vector<std::string>{"harbour"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProviderQuery, two_words, std::vector<std::string>{"orchard", "lantern"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProviderQuery, first_letters, std::vector<std::string>{"or"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProviderQuery, no_match, std::vector<std::string>{"zeppelin"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvn
