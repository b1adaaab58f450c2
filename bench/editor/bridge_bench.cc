// The editor bridge with the real web view and the stand-in page: a page call's round trip,
// and the page's "store" "get" and "save" of a 100 KB draft answered by the real model.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../../tests/gui/shown_model.h"
#include "../gui/bench_support.h"
#include "editor/editor_host.h"
#include "model/app_model.h"
#include "model/page_wire.h"
#include "platform/defaults.h"
#include "store/base64.h"
#include "store/store.h"
#include "views/shared/stylesheet.h"
#include "views/window/web_view_host.h"

#include <sqlite3.h>

namespace tvn {
namespace {

using bench::runUntil;

template <typename T>
T wait(Task<T> task) {
  runUntil([&] { return task.done(); });
  return task.await_resume();
}

// One model with the real editor host, shown in a window, booted on a 100 KB draft.
struct Bridge {
  Bridge() {
    runUntil([&] { return host->isReady(); });

    std::string html;
    while (html.size() < 100 * 1024)
      html += "<p>A paragraph of a long draft, written to measure.</p>";
    std::string state = Json{{"type", "doc"}, {"html", html}}.dump();
    stateBase64 =
        base64Encode(std::span(reinterpret_cast<const uint8_t*>(state.data()), state.size()));
    uid = model->navigation.currentUid();
    saveBody = Json{{"op", "save"},  {"uid", uid}, {"state", stateBase64}, {"title", "Long"},
                    {"plain", html}, {"y_seq", 1}, {"snap_seq", 1},        {"words", 8000}};
    model->session.handleStore(*wire::storeRequest(saveBody));
  }

  // Hands the page a request body once, so that measuring it excludes the transfer in.
  void keepInPage(const Json& body) {
    wait(host->call("(window.__benchBody = b, true)", Json{{"b", body}}));
  }
  // Sends the kept request from the page and waits for its answer to reach the page.
  void storeFromPage() {
    wait(host->call(
        "window.webkit.messageHandlers.store.postMessage(window.__benchBody).then(() => true)",
        Json::object()));
  }

  bench::PrivateHome home;
  test::ShownModel shown{900, 700};
  AppModel* model = shown.model.get();
  EditorHost* host = shown.host;
  std::string uid;
  std::string stateBase64;
  Json saveBody;
};

Bridge& bridge() {
  static Bridge* shared = new Bridge();  // one web view for all benchmarks, like the app
  return *shared;
}

void BM_PageCallRoundTrip(benchmark::State& state) {
  auto& b = bridge();
  for (auto _ : state) benchmark::DoNotOptimize(wait(b.host->call("1", Json::object())));
}
BENCHMARK(BM_PageCallRoundTrip)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_StoreGet100KB(benchmark::State& state) {
  auto& b = bridge();
  b.keepInPage(Json{{"op", "get"}, {"uid", b.uid}});
  for (auto _ : state) b.storeFromPage();
}
BENCHMARK(BM_StoreGet100KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_StoreSave100KB(benchmark::State& state) {
  auto& b = bridge();
  b.keepInPage(b.saveBody);
  for (auto _ : state) b.storeFromPage();
}
BENCHMARK(BM_StoreSave100KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The model's side of the same save, without the web view: reading the request and what
// the database costs.
void BM_ModelSave100KB(benchmark::State& state) {
  auto& b = bridge();
  for (auto _ : state) b.model->session.handleStore(*wire::storeRequest(b.saveBody));
}
BENCHMARK(BM_ModelSave100KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The same write straight through SQLite on a database of the same schema: keeping the
// full-text index of 100 KB of text up to date is most of a save's cost.
void BM_RawSqliteSave100KB(benchmark::State& state) {
  auto& b = bridge();
  auto file = b.home.root / "raw.sqlite";
  { Store made(file); }  // the schema, made by the store once
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr,
               nullptr);
  const std::string plain = b.saveBody["plain"];
  auto state64 = base64Decode(b.stateBase64).value_or(Bytes{});
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO docs (uid, title, y_state, plain, created_at, updated_at) "
                     "VALUES ('aaaaaaaaaaa2', 'Long', ?, ?, 0, 0) ON CONFLICT(uid) DO UPDATE SET "
                     "y_state = excluded.y_state, plain = excluded.plain, title = excluded.title",
                     -1, &insert, nullptr);
  for (auto _ : state) {
    sqlite3_bind_blob(insert, 1, state64.data(), int(state64.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, plain.data(), int(plain.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteSave100KB)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
}  // namespace tvn

int main(int argc, char** argv) {
  // A virtual display has no GPU: GTK's GL renderer would run on the CPU there, compiling its
  // shaders for each new window and repainting whole windows, which is neither what a desktop's
  // GPU nor the cairo renderer costs. The views are measured with the cairo renderer, as the
  // start-up benchmark measures the program, unless GSK_RENDERER asks for another.
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  if (!gtk_init_check()) {
    std::fprintf(stderr, "bench_gui needs a display (run it under xvfb-run)\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  // The views as the program shows them, with its stylesheet on the display.
  tvn::Stylesheet::install();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
