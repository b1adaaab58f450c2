// The drafts page over 10,000 drafts in a window: opening it to its first drawn frame,
// changing the order, typing a query letter by letter, and choosing all drafts, trashing
// them with the notice and undoing it; and opening it where there are 5,000 folders besides.
// Targets: 100 ms, 50 ms, 50 ms to a letter's results with no turn of the main loop over 8 ms
// (the search runs off it), 1 s, and 100 ms.
#include <benchmark/benchmark.h>
#include <gdkmm/frameclock.h>
#include <glib.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../gui/bench_support.h"
#include "model/app_model.h"
#include "views/drafts/drafts_view.h"

namespace tvn {
namespace {

constexpr int kDrafts = 10000;

bool settle(const std::function<bool()>& done, int milliseconds = 5000) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < deadline)
    if (!context->iteration(false)) g_usleep(100);
  return done();
}

// Runs the main loop until the window has drawn one more frame, or, where the display
// paints nothing new, until nothing is left to do.
void drawn(Gtk::Window& window) {
  auto clock = window.get_frame_clock();
  if (!clock) return;
  bool painted = false;
  auto done = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
  const gulong id = g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(done), &painted);
  window.queue_draw();
  settle([&] { return painted || !g_main_context_pending(nullptr); });
  g_signal_handler_disconnect(clock->gobj(), id);
}

struct Shelf : bench::BenchModel {
  Shelf() {
    model->noticeSecond = std::chrono::milliseconds(60000);
    bench::addDrafts(*model->store, kDrafts);
    model->library.reloadList();
    window.set_default_size(1100, 800);
    window.present();
  }
  ~Shelf() { window.unset_child(); }

  Gtk::Window window;
};

Shelf& shelf() {
  static Shelf* shared = new Shelf();
  return *shared;
}

// Each iteration opens a new page in the window and waits for its first frame.
void openEach(benchmark::State& state, AppModel& model, Gtk::Window& window) {
  for (auto _ : state) {
    auto view = std::make_unique<DraftsView>(model);
    window.set_child(*view);
    drawn(window);
    state.PauseTiming();
    window.unset_child();
    view.reset();
    state.ResumeTiming();
  }
}

void BM_DraftsOpenToFirstFrame(benchmark::State& state) {
  auto& s = shelf();
  openEach(state, *s.model, s.window);
}
BENCHMARK(BM_DraftsOpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same page over a library that also has 5,000 folders, as a service may send them:
// every menu that lists folders has that many entries to offer. Target: 100 ms.
constexpr int kFolders = 5000;

struct CrowdedShelf : bench::BenchModel {
  CrowdedShelf() {
    model->noticeSecond = std::chrono::milliseconds(60000);
    for (int f = 0; f < kFolders; ++f)
      model->store->writeFolder(Store::newUid(), "Folder " + std::to_string(f), f + 1, false,
                                false, 1);
    bench::addDrafts(*model->store, kDrafts);
    model->library.reloadList();
    window.set_default_size(1100, 800);
    window.present();
  }
  ~CrowdedShelf() { window.unset_child(); }

  Gtk::Window window;
};

void BM_DraftsOpenWithManyFolders(benchmark::State& state) {
  static CrowdedShelf* shared = new CrowdedShelf();
  auto& s = *shared;
  if (s.model->library.folders().size() != size_t(kFolders)) {
    state.SkipWithError("the folders were not made");
    return;
  }
  openEach(state, *s.model, s.window);
}
BENCHMARK(BM_DraftsOpenWithManyFolders)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DraftsChangeOrder(benchmark::State& state) {
  auto& s = shelf();
  DraftsView view(*s.model);
  s.window.set_child(view);
  drawn(s.window);
  int n = 0;
  for (auto _ : state) {
    view.setSort(kLibrarySorts[++n % kLibrarySorts.size()]);
    drawn(s.window);
  }
  s.window.unset_child();
}
BENCHMARK(BM_DraftsChangeOrder)->Unit(benchmark::kMillisecond)->Iterations(20);

// The longest turn of the main loop: one iteration that dispatched something, in
// milliseconds on the clock and in the main thread's own processor time (which a loaded
// machine does not stretch), each the longest of its own.
struct Turn {
  double clock = 0;
  double cpu = 0;
  void add(gint64 clockFrom, double cpuFrom) {
    clock = std::max(clock, double(g_get_monotonic_time() - clockFrom) / 1000);
    cpu = std::max(cpu, (bench::threadSeconds() - cpuFrom) * 1000);
  }
};

// Runs the main loop until `done`, as settle() does, and takes its turns into `turn`.
void turnsUntil(Turn& turn, const std::function<bool()>& done, int milliseconds = 5000) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < deadline) {
    const gint64 from = g_get_monotonic_time();
    const double cpuFrom = bench::threadSeconds();
    if (context->iteration(false))
      turn.add(from, cpuFrom);
    else
      g_usleep(100);
  }
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A word typed letter by letter into the search field, twice. The iteration time is the
// time from the letter to its results drawn; each letter's line gives that and the main
// loop's longest turn in it (the letter's own turn included), on the clock and in the main
// thread's processor time. The first letter comes while the page is still making its rows.
// The counters give the first letter's, the median and the worst of them, and the store's
// own search time for the same query, run apart. Targets: 50 ms to the results, 8 ms a turn.
void BM_DraftsTypeALetter(benchmark::State& state) {
  auto& s = shelf();
  DraftsView view(*s.model);
  s.window.set_child(view);
  drawn(s.window);
  const std::string query = "words of draft 12";
  const auto search = DraftsList::storeSearch(*s.model->store);
  size_t at = 0;
  double searching = 0;
  struct Letter {
    std::string typed;
    Turn turn;
    double drawn = 0;
    double store = 0;  // the store's own search for the same query, run apart
  };
  std::vector<Letter> letters;
  for (auto _ : state) {
    at = at % query.size() + 1;
    Letter letter{query.substr(0, at)};
    const std::string q(DraftsList::trimQuery(letter.typed));
    const gint64 from = g_get_monotonic_time();
    const double cpuFrom = bench::threadSeconds();
    view.searchField().set_text(letter.typed);
    letter.turn.add(from, cpuFrom);
    turnsUntil(letter.turn, [&] { return !view.searching() && view.listedQuery() == q; });
    // The frame that shows them: the one the page asks for itself, drawing what changed, as a
    // user's window does; none is forced. Where nothing changed, none comes.
    auto clock = s.window.get_frame_clock();
    bool painted = false;
    auto paint = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
    const gulong id = g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(paint), &painted);
    turnsUntil(letter.turn, [&] { return painted || !g_main_context_pending(nullptr); });
    g_signal_handler_disconnect(clock->gobj(), id);
    letter.drawn = double(g_get_monotonic_time() - from) / 1000;
    state.SetIterationTime(letter.drawn / 1000);
    letters.push_back(std::move(letter));
    // The store's own time for the same query, apart.
    const gint64 alone = g_get_monotonic_time();
    if (!q.empty()) benchmark::DoNotOptimize(search(q, false));
    letters.back().store = double(g_get_monotonic_time() - alone) / 1000;
    searching += letters.back().store;
  }
  s.window.unset_child();
  if (letters.empty()) return;

  std::printf("%-20s %14s %12s %10s %10s\n", "typed", "turn clock ms", "turn cpu ms", "drawn ms",
              "store ms");
  std::vector<double> clocks, cpus, drawns;
  for (const auto& l : letters) {
    std::printf("%-20s %14.2f %12.2f %10.2f %10.2f\n", ("\"" + l.typed + "\"").c_str(),
                l.turn.clock, l.turn.cpu, l.drawn, l.store);
    clocks.push_back(l.turn.clock);
    cpus.push_back(l.turn.cpu);
    drawns.push_back(l.drawn);
  }
  auto& c = state.counters;
  c["store_search_ms"] = benchmark::Counter(searching / double(state.iterations()));
  c["first_turn_ms"] = letters.front().turn.clock;
  c["first_turn_cpu_ms"] = letters.front().turn.cpu;
  c["first_drawn_ms"] = letters.front().drawn;
  c["median_turn_ms"] = median(clocks);
  c["median_turn_cpu_ms"] = median(cpus);
  c["median_drawn_ms"] = median(drawns);
  c["longest_turn_ms"] = *std::max_element(clocks.begin(), clocks.end());
  c["longest_turn_cpu_ms"] = *std::max_element(cpus.begin(), cpus.end());
  c["slowest_drawn_ms"] = *std::max_element(drawns.begin(), drawns.end());
}
BENCHMARK(BM_DraftsTypeALetter)->Unit(benchmark::kMillisecond)->Iterations(34)->UseManualTime();

void BM_DraftsTrashAllAndUndo(benchmark::State& state) {
  auto& s = shelf();
  DraftsView view(*s.model);
  s.window.set_child(view);
  drawn(s.window);
  for (auto _ : state) {
    const auto all = DraftsList::uids(view.rows());
    s.model->library.chosen = std::set<std::string>(all.begin(), all.end());
    g_signal_emit_by_name(view.bulkBar().button(DraftsList::BulkAction::trash)->gobj(), "clicked");
    drawn(s.window);
    // A trash that failed leaves no notice, so nothing to undo.
    const auto undo = s.model->noticeUndo();
    if (!undo) {
      state.SkipWithError("the drafts were not moved to the trash");
      break;
    }
    undo();
    drawn(s.window);
  }
  s.window.unset_child();
}
BENCHMARK(BM_DraftsTrashAllAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tvn
