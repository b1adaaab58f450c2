// The drafts page over 10,000 drafts in a window: opening it to its first drawn frame,
// changing the order, typing a query letter by letter, and choosing all drafts, trashing
// them with the notice and undoing it. Targets: 100 ms, 50 ms, 50 ms to a letter's results
// with no turn of the main loop over 8 ms (the search runs off it), and 1 s.
#include <benchmark/benchmark.h>
#include <gdkmm/frameclock.h>
#include <glib.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../bench_library.h"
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

void BM_DraftsOpenToFirstFrame(benchmark::State& state) {
  auto& s = shelf();
  for (auto _ : state) {
    auto view = std::make_unique<DraftsView>(*s.model);
    s.window.set_child(*view);
    drawn(s.window);
    state.PauseTiming();
    s.window.unset_child();
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DraftsOpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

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

// Runs the main loop until `done`, as settle() does, and gives the longest turn it took: one
// iteration that dispatched something, in milliseconds on the clock.
double longestTurnUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  double longest = 0;
  while (!done() && g_get_monotonic_time() < deadline) {
    const gint64 from = g_get_monotonic_time();
    if (context->iteration(false))
      longest = std::max(longest, double(g_get_monotonic_time() - from) / 1000);
    else
      g_usleep(100);
  }
  return longest;
}

// A word typed letter by letter into the search field. The iteration time is the time from
// the letter to its results drawn; the counters give the longest of those, the main loop's
// longest turn in any letter (its own turn included), and the store's own search time for
// the same query, run apart. Targets: 50 ms to the results, 8 ms a turn.
void BM_DraftsTypeALetter(benchmark::State& state) {
  auto& s = shelf();
  DraftsView view(*s.model);
  s.window.set_child(view);
  drawn(s.window);
  const std::string query = "words of draft 12";
  const auto search = DraftsList::storeSearch(*s.model->store);
  size_t at = 0;
  double searching = 0, longestTurn = 0, slowest = 0;
  std::vector<double> turns;
  double firstTurn = 0;
  for (auto _ : state) {
    at = at % query.size() + 1;
    const std::string typed = query.substr(0, at);
    const std::string q(DraftsList::trimQuery(typed));
    const gint64 from = g_get_monotonic_time();
    view.searchField().set_text(typed);
    double turn = double(g_get_monotonic_time() - from) / 1000;
    turn = std::max(turn, longestTurnUntil([&] {
      return !view.searching() && view.listedQuery() == q;
    }));
    // The frame that shows them.
    auto clock = s.window.get_frame_clock();
    bool painted = false;
    auto paint = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
    const gulong id = g_signal_connect(clock->gobj(), "after-paint", G_CALLBACK(paint), &painted);
    s.window.queue_draw();
    turn = std::max(turn, longestTurnUntil([&] {
      return painted || !g_main_context_pending(nullptr);
    }));
    g_signal_handler_disconnect(clock->gobj(), id);
    if (turns.empty()) firstTurn = turn;
    const double took = double(g_get_monotonic_time() - from) / 1000;
    state.SetIterationTime(took / 1000);
    slowest = std::max(slowest, took);
    longestTurn = std::max(longestTurn, turn);
    turns.push_back(turn);
    // The store's own time for the same query, apart.
    const gint64 alone = g_get_monotonic_time();
    if (!q.empty()) benchmark::DoNotOptimize(search(q, false));
    searching += double(g_get_monotonic_time() - alone) / 1000;
  }
  state.counters["store_search_ms"] = benchmark::Counter(searching / double(state.iterations()));
  state.counters["longest_turn_ms"] = longestTurn;
  std::sort(turns.begin(), turns.end());
  state.counters["median_longest_turn_ms"] = turns.empty() ? 0 : turns[turns.size() / 2];
  state.counters["first_letter_turn_ms"] = firstTurn;
  state.counters["slowest_letter_ms"] = slowest;
  s.window.unset_child();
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
    s.model->noticeUndo()();
    drawn(s.window);
  }
  s.window.unset_child();
}
BENCHMARK(BM_DraftsTrashAllAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tvn
