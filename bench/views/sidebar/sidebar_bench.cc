// The sidebar over a large library: 10,000 drafts, 200 folders (one of 500 drafts, the rest
// of 20 each, all open) and 50 pinned drafts. Measured: building the sidebar to its first
// frame; closing or opening the folder of 500 drafts, the list's rebuild plus the frame that
// shows it; and the rebuild after one draft is saved and moves to the top of recent.
// Frame times count the frame's own work (layout and drawing), not the wait for the frame
// clock's next tick. Needs a display: the bench command provides a virtual one.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "../../../tests/common/fake_page.h"
#include "../../gui/bench_support.h"
#include "model/app_model.h"
#include "store/store.h"
#include "views/sidebar/sidebar_view.h"

namespace tvn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDrafts = 10000;
constexpr int kFolders = 200;
constexpr int kBigFolder = 500;
constexpr int kPerFolder = 20;
constexpr int kPinned = 50;

using bench::runUntil;

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs `f` at each emission of a signal without arguments; gives the handler's id.
template <typename F>
gulong onSignal(const Glib::RefPtr<Gdk::FrameClock>& clock, const char* name, F* f) {
  return g_signal_connect_swapped(clock->gobj(), name, G_CALLBACK(+[](F* call) { (*call)(); }), f);
}

// The work of the next frame of a widget's window: from the start of its paint phase to the
// end of it, waiting for the frame clock's tick in between.
struct FrameTimer {
  explicit FrameTimer(Gtk::Widget& widget) : widget_(widget) {}

  // Waits for the next painted frame and gives the time its layout and drawing took.
  Clock::duration next() {
    auto clock = widget_.get_frame_clock();
    if (!clock) return {};
    bool done = false;
    Clock::time_point start{}, end{};
    auto starts = [&] {
      if (start == Clock::time_point{}) start = Clock::now();
    };
    auto ends = [&] {
      if (start == Clock::time_point{}) return;
      end = Clock::now();
      done = true;
    };
    const gulong before = onSignal(clock, "before-paint", &starts);
    const gulong after = onSignal(clock, "after-paint", &ends);
    widget_.queue_draw();
    runUntil([&] { return done; });
    g_signal_handler_disconnect(clock->gobj(), before);
    g_signal_handler_disconnect(clock->gobj(), after);
    return end - start;
  }

  Gtk::Widget& widget_;
};

// A model on a fresh data folder, with the library filled straight through SQLite in one
// transaction.
struct Library {
  Library() {
    root = bench::privateHome("tvn-sidebar-bench");
    ModelServices services;
    services.makeEditor = [](const BootInputs&, auto, PageLinks links) {
      return std::make_unique<testing::FakePage>(std::move(links));
    };
    model = std::make_unique<AppModel>(std::move(services));
    fill();
    model->library.reloadList();
  }
  ~Library() {
    model.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void fill() {
    for (int f = 0; f < kFolders; ++f) {
      folders.push_back(Store::newUid());
      model->store->writeFolder(folders.back(), "Folder " + std::to_string(f), f + 1, false, false,
                                1);
    }
    sqlite3* db = nullptr;
    sqlite3_open(model->store->url().c_str(), &db);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO docs (uid, title, plain, excerpt, words, created_at, "
                       "updated_at, starred, pinned_clock, folder, folder_clock) "
                       "VALUES (?, ?, ?, ?, 12, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    const std::string plain = "Words of a draft that is long enough to look like one.";
    for (int i = 0; i < kDrafts; ++i) {
      const std::string uid = Store::newUid();
      const std::string title = "Draft number " + std::to_string(i);
      const bool pinned = i < kPinned;
      // After the pinned drafts, the big folder's, then 20 for each other folder, the rest
      // in recent.
      const int filed = i - kPinned;
      std::optional<std::string> folder;
      if (filed >= 0 && filed < kBigFolder)
        folder = folders[0];
      else if (filed >= kBigFolder && filed < kBigFolder + (kFolders - 1) * kPerFolder)
        folder = folders[1 + (filed - kBigFolder) / kPerFolder];
      sqlite3_bind_text(insert, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, plain.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, plain.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_double(insert, 5, 1.7e9 + i);
      sqlite3_bind_double(insert, 6, 1.7e9 + i);
      sqlite3_bind_int(insert, 7, pinned ? 1 : 0);
      sqlite3_bind_int64(insert, 8, pinned ? i + 1 : 0);
      if (folder)
        sqlite3_bind_text(insert, 9, folder->c_str(), -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(insert, 9);
      sqlite3_bind_int64(insert, 10, folder ? 1 : 0);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    model->store->indexAll();
  }

  std::filesystem::path root;
  std::unique_ptr<AppModel> model;
  std::vector<std::string> folders;
};

Library& library() {
  static Library* shared = new Library();
  return *shared;
}

// A window holding only the sidebar, at the main window's sidebar size.
struct Shown {
  explicit Shown(AppModel& model) {
    window.set_default_size(276, 900);
    view = Gtk::make_managed<SidebarView>(model);
    window.set_child(*view);
  }
  Gtk::Window window;
  SidebarView* view = nullptr;
};

void BM_SidebarFirstFrame(benchmark::State& state) {
  auto& lib = library();
  size_t rows = 0;
  for (auto _ : state) {
    bool painted = false;
    const auto start = Clock::now();
    auto shown = std::make_unique<Shown>(*lib.model);
    shown->window.present();
    auto clock = shown->window.get_frame_clock();
    auto paints = [&] { painted = true; };
    const gulong after = onSignal(clock, "after-paint", &paints);
    runUntil([&] { return painted; });
    state.SetIterationTime(seconds(Clock::now() - start));
    g_signal_handler_disconnect(clock->gobj(), after);
    state.PauseTiming();
    shown->view->rebuildNow();
    rows = shown->view->rowCount();
    shown.reset();
    runUntil([] { return !Glib::MainContext::get_default()->pending(); }, 2000);
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SidebarFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// The yardstick of the first frame: a window of the same size holding one label, made and
// shown the same way. What the sidebar's first frame takes beyond it is the sidebar's.
void BM_SidebarBareWindowFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    bool painted = false;
    const auto start = Clock::now();
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(276, 900);
    window->set_child(*Gtk::make_managed<Gtk::Label>("Drafts"));
    window->present();
    auto clock = window->get_frame_clock();
    auto paints = [&] { painted = true; };
    const gulong after = onSignal(clock, "after-paint", &paints);
    runUntil([&] { return painted; });
    state.SetIterationTime(seconds(Clock::now() - start));
    g_signal_handler_disconnect(clock->gobj(), after);
    state.PauseTiming();
    window.reset();
    runUntil([] { return !Glib::MainContext::get_default()->pending(); }, 2000);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SidebarBareWindowFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// The sidebar alone: built into a window already on screen, to the frame that shows it, so
// that the window's own making and first drawing are not counted.
void BM_SidebarFirstFrameInShownWindow(benchmark::State& state) {
  auto& lib = library();
  Gtk::Window window;
  window.set_default_size(276, 900);
  window.present();
  FrameTimer frames(window);
  frames.next();
  size_t rows = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto* view = Gtk::make_managed<SidebarView>(*lib.model);
    window.set_child(*view);
    const auto built = Clock::now() - start;
    state.SetIterationTime(seconds(built + frames.next()));
    state.PauseTiming();
    view->rebuildNow();
    rows = view->rowCount();
    window.unset_child();
    runUntil([] { return !Glib::MainContext::get_default()->pending(); }, 2000);
    frames.next();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SidebarFirstFrameInShownWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void BM_SidebarFolderToggle(benchmark::State& state) {
  auto& lib = library();
  Shown shown(*lib.model);
  shown.window.present();
  FrameTimer frames(shown.window);
  frames.next();
  const std::string folder = lib.folders[0];
  double rebuilding = 0, framing = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    lib.model->library.toggleFolder(folder);
    shown.view->rebuildNow();
    const auto rebuilt = Clock::now() - start;
    const auto frame = frames.next();
    state.SetIterationTime(seconds(rebuilt + frame));
    rebuilding += seconds(rebuilt);
    framing += seconds(frame);
  }
  // The two parts of a toggle, in milliseconds each.
  state.counters["rebuild_ms"] =
      benchmark::Counter(rebuilding * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["frame_ms"] =
      benchmark::Counter(framing * 1e3, benchmark::Counter::kAvgIterations);
  if (lib.model->library.closedFolders().contains(folder)) lib.model->library.toggleFolder(folder);
}
BENCHMARK(BM_SidebarFolderToggle)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// A save moves the saved draft to the top of the list (one removal and one insertion, as
// the model's save does); measured is the sidebar's rebuild that follows.
void BM_SidebarRebuildAfterSave(benchmark::State& state) {
  auto& lib = library();
  auto& library = lib.model->library;
  Shown shown(*lib.model);
  shown.window.present();
  FrameTimer frames(shown.window);
  frames.next();
  double stamp = 1.8e9;
  for (auto _ : state) {
    state.PauseTiming();
    auto list = library.docs();
    // The oldest draft in recent is saved.
    auto saved = list.end();
    for (auto it = list.end(); it != list.begin();) {
      --it;
      if (!it->pinned && !it->folder) {
        saved = it;
        break;
      }
    }
    DocRow row = *saved;
    row.updatedAt = stamp++;
    list.erase(saved);
    list.insert(list.begin(), row);
    library.docs = std::move(list);
    state.ResumeTiming();
    shown.view->rebuildNow();
  }
}
BENCHMARK(BM_SidebarRebuildAfterSave)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace
}  // namespace tvn
