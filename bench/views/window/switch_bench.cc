// A writer jotting drafts in a row in the real program: a title and a paragraph typed with
// keys 10 ms apart, a pause, Ctrl+N, and at once the next draft, ten times. The pause is half
// a second (the page has saved the draft by itself by then, unless it lags behind the keys),
// or a tenth (the save is the switch's own). For
// each switch, the time from the Ctrl+N reaching the X server to the draft just typed being
// in the store whole, read from the store file beside the running program as another program
// would (every 2 ms). Printed per switch and as the mean and the longest.
// Needs a display with the X test extension: the bench command provides one.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../../../tests/common/child_program.h"
#include "../../../tests/common/private_bus.h"
#include "../../../tests/common/program_window.h"
#include "../../../tests/common/x_typist.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSwitches = 10;

// Whether the store holds a live draft whose title and excerpt are these.
bool stored(sqlite3* db, const std::string& title, const std::string& body) {
  sqlite3_stmt* row = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db,
                         "SELECT 1 FROM docs WHERE title = ? AND excerpt = ? AND deleted_at IS NULL",
                         -1, &row, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(row, 1, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(row, 2, body.c_str(), -1, SQLITE_TRANSIENT);
    found = sqlite3_step(row) == SQLITE_ROW;
  }
  sqlite3_finalize(row);
  return found;
}

void BM_SwitchToOldDraftStored(benchmark::State& state) {
  testing::XTypist typist;
  if (!typist.usable()) return state.SkipWithError("needs an X display with the test extension");
  std::vector<double> all;
  for (auto _ : state) {
    char pattern[] = "/tmp/tvn-switch-XXXXXX";
    const fs::path home = mkdtemp(pattern);
    fs::create_directories(home / "config");
    fs::create_directories(home / "data" / "tavrin");
    testing::PrivateBus bus;
    testing::ChildProgram app;
    const std::string failed = testing::startAtHome(app, TVN_BIN_TAVRIN, home, bus.address());
    Display* x = XOpenDisplay(nullptr);
    ::Window window = 0;
    if (!failed.empty() || !app.waitFor("[tvn-timing] editor.loaded", std::chrono::seconds(60)) ||
        !testing::waitWhileRunning(app, [&] { return (window = testing::shownWindowOf(x, app.pid)) != 0; }) ||
        !typist.focus(window)) {
      XCloseDisplay(x);
      app.waitExit(std::chrono::seconds(0));
      return state.SkipWithError("the program did not start");
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2((home / "data" / "tavrin" / "drafts.sqlite").c_str(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 1000);

    // The typist keeps typing as a writer does; meanwhile each switch's draft is looked for.
    struct Switch {
      std::string title, body;
      std::atomic<int64_t> at{0};  // when its Ctrl+N reached the server, in microseconds
    };
    const char* names[] = {"apple", "birch", "cedar", "daisy", "elder",
                           "fern",  "grape", "hazel", "iris",  "juniper"};
    std::vector<Switch> switches(kSwitches);
    for (int i = 0; i < kSwitches; ++i) {
      switches[i].title = std::string("draft ") + names[i];
      switches[i].body = std::string("notes on the ") + names[i] + " tree in the garden";
    }
    std::thread typing([&] {
      for (auto& s : switches) {
        for (char c : s.title + "\n" + s.body) {
          typist.type(std::string(1, c), 0);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        typist.chord("n", {"Control_L"}, 0);
        s.at = g_get_monotonic_time();
      }
    });
    std::vector<double> times(kSwitches, -1);
    const int64_t deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    int left = kSwitches;
    while (left > 0 && g_get_monotonic_time() < deadline) {
      for (int i = 0; i < kSwitches; ++i) {
        if (times[i] >= 0 || switches[i].at == 0) continue;
        if (!stored(db, switches[i].title, switches[i].body)) continue;
        times[i] = double(g_get_monotonic_time() - switches[i].at) / 1000.0;
        --left;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    typing.join();
    sqlite3_close(db);
    XCloseDisplay(x);
    typist.chord("q", {"Control_L"}, 0);
    app.waitExit(std::chrono::seconds(30));
    fs::remove_all(home);
    if (left > 0) return state.SkipWithError("a draft typed before a switch never reached the store");
    std::printf("pause %lld ms, switch to stored, ms:", static_cast<long long>(state.range(0)));
    for (double t : times) std::printf(" %.0f", t);
    std::printf("\n");
    all.insert(all.end(), times.begin(), times.end());
  }
  double sum = 0;
  for (double t : all) sum += t;
  state.counters["mean_ms"] = all.empty() ? 0 : sum / double(all.size());
  state.counters["longest_ms"] = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
}
BENCHMARK(BM_SwitchToOldDraftStored)
    ->ArgName("pause_ms")
    ->Arg(500)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvn

BENCHMARK_MAIN();
