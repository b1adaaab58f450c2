// The log page with 2,000 notes in a real window: opening it to its first painted frame,
// one letter of a search query (its filter and the frame that shows it), and the longest
// frame while scrolling from the top to the bottom (with the median, the 99th percentile and
// the count of frames over 16 ms beside it, and the longest frame in the main thread's own
// processor time). Run under a display (scripts/run-bench).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "../../../tests/common/fake_page.h"
#include "../../../tests/common/temp_home.h"
#include "../../gui/bench_support.h"
#include "model/app_model.h"
#include "store/outbox.h"
#include "views/log/log_fonts.h"
#include "views/log/log_view.h"

namespace tvn {
namespace {

using Clock = std::chrono::steady_clock;

bool spin(const std::function<bool()>& done, int milliseconds = 20000) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < deadline)
    if (!context->iteration(false)) g_usleep(100);
  return done();
}

// What a change and the frame that shows it took: on the clock, and in the main thread's own
// processor time.
struct FrameCost {
  double seconds = 0;
  double threadSeconds = 0;
};

// Runs a change, then the loop until the window has painted the frame that shows it; gives
// the time the change and that frame's own work took (layout and paint, from the frame's
// update phase on), leaving out the wait for the frame clock's tick.
FrameCost frameCost(Gtk::Window& window, const std::function<void()>& change = {}) {
  struct Stamp {
    Clock::time_point at;
    double thread = 0;
    static Stamp now() { return {Clock::now(), bench::threadSeconds()}; }
  };
  struct Frame {
    Stamp begun;
    Stamp painted;
    bool done = false;
  } frame;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  const gulong begin = g_signal_connect_swapped(clock, "update", G_CALLBACK(+[](Frame* f) {
                                                  if (!f->done) f->begun = Stamp::now();
                                                }),
                                                &frame);
  const gulong end = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Frame* f) {
                                                f->painted = Stamp::now();
                                                f->done = true;
                                              }),
                                              &frame);
  const auto start = Stamp::now();
  if (change) change();
  const auto changed = Stamp::now();
  window.queue_draw();
  spin([&] { return frame.done; });
  g_signal_handler_disconnect(clock, begin);
  g_signal_handler_disconnect(clock, end);
  const auto from = frame.begun.at > changed.at ? frame.begun : changed;
  const auto work = (changed.at - start.at) + (frame.painted.at - from.at);
  return {std::chrono::duration<double>(work).count(),
          (changed.thread - start.thread) + (frame.painted.thread - from.thread)};
}

double frameWork(Gtk::Window& window, const std::function<void()>& change = {}) {
  return frameCost(window, change).seconds;
}

void nextFrame(Gtk::Window& window) {
  frameWork(window);
}

// A model of 2,000 notes: words, tags and threads of five.
struct Log {
  Log() {
    ModelServices services;
    services.makeEditor = [](const BootInputs&, auto, PageLinks links) {
      return std::make_unique<testing::FakePage>(std::move(links));
    };
    model = std::make_unique<AppModel>(std::move(services));
    const char* words[] = {"harbour", "tide", "chapter", "island", "salt", "letter", "budget"};
    std::string first;
    for (int i = 0; i < 2000; ++i) {
      NoteChange change;
      change.body = std::string("Note ") + std::to_string(i) + " about the " + words[i % 7] +
                    " and the #" + words[(i / 7) % 7] + " with a longer second clause to wrap";
      if (i % 5 == 0) first = Store::newUid();
      const std::string uid = i % 5 == 0 ? first : Store::newUid();
      if (uid != first) change.line = first;
      model->store->writeNote(uid, change, i + 1, 1'700'000'000'000 + i * 600'000LL);
    }
    model->log.reload();
    // The application loads the log's faces once its window has drawn its first frame, so
    // they are in place by the time the log is opened.
    LogFonts::shared().load();
    spin([] { return LogFonts::shared().finished(); }, 60000);
  }

  testing::TempHome home;
  std::unique_ptr<AppModel> model;
};

Log& log() {
  static Log* shared = new Log();
  return *shared;
}

struct Shown {
  Shown() {
    window.set_default_size(1000, 800);
    page = Gtk::make_managed<LogView>(*log().model);
    window.set_child(*page);
    window.present();
    nextFrame(window);
  }
  ~Shown() { window.destroy(); }
  Gtk::Window window;
  LogView* page = nullptr;
};

void BM_LogOpenToFirstFrame(benchmark::State& state) {
  log();
  for (auto _ : state) {
    const auto start = Clock::now();
    Shown shown;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_LogOpenToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LogSearchLetter(benchmark::State& state) {
  Shown shown;
  shown.page->openSearch();
  nextFrame(shown.window);
  const std::string query = "harbour";
  size_t at = 0;
  for (auto _ : state) {
    at = at % query.size() + 1;
    state.SetIterationTime(
        frameWork(shown.window, [&] { shown.page->searchField().set_text(query.substr(0, at)); }));
  }
}
BENCHMARK(BM_LogSearchLetter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(28);

// Scrolls a list from top to bottom a quarter page at a time, once per iteration; an
// iteration's time is its longest frame. Beside it, over all the passes: the median, the 99th
// percentile, the frames over 16 ms in a pass, and the longest frame in the main thread's own
// processor time. One slow frame may be the machine's, many are the list's; a frame far
// longer on the clock than in its thread's time waited, for the display server or for a
// processor the machine gave to others.
void scrollFrames(benchmark::State& state, Gtk::Window& window,
                  const Glib::RefPtr<Gtk::Adjustment>& adjustment) {
  std::vector<double> frames;
  double longestInThread = 0;
  for (auto _ : state) {
    adjustment->set_value(0);
    nextFrame(window);
    double longest = 0;
    while (adjustment->get_value() < adjustment->get_upper() - adjustment->get_page_size() - 1) {
      const auto cost = frameCost(window, [&] {
        adjustment->set_value(adjustment->get_value() + adjustment->get_page_size() / 4);
      });
      frames.push_back(cost.seconds);
      longest = std::max(longest, cost.seconds);
      longestInThread = std::max(longestInThread, cost.threadSeconds);
    }
    state.SetIterationTime(longest);
  }
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = frames[frames.size() / 2] * 1000;
  state.counters["p99_ms"] = frames[frames.size() * 99 / 100] * 1000;
  state.counters["over_16ms"] = benchmark::Counter(
      double(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 0.016; })),
      benchmark::Counter::kAvgIterations);
  state.counters["thread_longest_ms"] = longestInThread * 1000;
}

void BM_LogScrollLongestFrame(benchmark::State& state) {
  Shown shown;
  scrollFrames(state, shown.window, shown.page->list().get_vadjustment());
}
BENCHMARK(BM_LogScrollLongestFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor the toolkit sets on this display: GTK's plainest list, 2,000 wrapped labels of
// three lines in a window of the same size, scrolled the same way.
void BM_PlainListScrollLongestFrame(benchmark::State& state) {
  const char* words[] = {"harbour", "tide", "chapter", "island", "salt", "letter", "budget"};
  auto texts = Gtk::StringList::create({});
  for (int i = 0; i < 2000; ++i)
    texts->append("Note " + std::to_string(i) + " about the " + words[i % 7] + " and the #" +
                  words[(i / 7) % 7] +
                  " with a longer second clause to wrap, and more words so that the text runs "
                  "over three lines of the column at this width of the window");
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_wrap(true);
    label->set_xalign(0);
    label->set_margin(24);
    label->set_max_width_chars(40);
    item->set_child(*label);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    static_cast<Gtk::Label*>(item->get_child())
        ->set_text(std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item())->get_string());
  });
  Gtk::Window window;
  window.set_default_size(1000, 800);
  auto* list = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(texts), factory);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_child(*list);
  window.set_child(*scroller);
  window.present();
  nextFrame(window);
  scrollFrames(state, window, list->get_vadjustment());
  window.destroy();
}
BENCHMARK(BM_PlainListScrollLongestFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace tvn
