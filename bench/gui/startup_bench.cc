// Start-up of the real program as a user waits for it: from spawn to the first frame of the
// main window ("window.appear") and to the editor page's "loaded", each read from the
// program's own timing lines, beside a bare gtkmm window program; with the cairo renderer
// and the default one, on an empty library and on one of 10,000 drafts. Also the peak memory
// of the program with its web processes until the page has loaded. Every run gets fresh
// folders and a session bus of its own, so no run meets another's instance.
// Needs a display: the bench command provides a virtual one.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../tests/common/private_bus.h"
#include "store/store.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kBigLibrary = 10000;
// A program that has not reached its mark by then has failed this run.
constexpr auto kRunLimit = std::chrono::seconds(60);
constexpr auto kExitLimit = std::chrono::seconds(20);
// How often the memory of the process tree is read while waiting.
constexpr int kSampleMs = 50;

// ---- Folders ----

fs::path benchRoot() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/tvn-startup-XXXXXX";
    fs::path made = mkdtemp(pattern);
    // Caches (fonts, web content) are shared by the runs, as they are between a user's
    // launches; the first run of each kind warms them.
    fs::create_directories(made / "cache");
    return made;
  }();
  return root;
}

// A signed-out database of 10,000 drafts of about 1,000 characters, filled through the
// store once; each run starts from a copy of it.
const fs::path& bigLibrary() {
  static const fs::path file = [] {
    fs::path path = benchRoot() / "library" / "drafts.sqlite";
    fs::create_directories(path.parent_path());
    Store store(path);
    std::string plain;
    while (plain.size() < 1000) plain += "Words of a draft that is long enough to look real. ";
    nlohmann::json content = {{"type", "doc"}, {"html", "<p>" + plain + "</p>"}};
    for (int i = 0; i < kBigLibrary; ++i)
      store.createDoc(Store::newUid(), "Draft " + std::to_string(i), content.dump(), plain, 180,
                      std::nullopt);
    return path;
  }();
  return file;
}

// ---- Memory of a process tree ----

std::optional<pid_t> parentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  return parent;
}

// The peak resident set of one process in kB: VmHWM, or VmRSS where the kernel gives no peak.
long peakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  long hwm = 0, rss = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("VmHWM:")) hwm = std::atol(line.c_str() + 6);
    if (line.starts_with("VmRSS:")) rss = std::atol(line.c_str() + 6);
  }
  return hwm > 0 ? hwm : rss;
}

// The largest peak seen of the program and of every process below it (the web content and
// network processes), by pid, so that a process gone by the end still counts.
class TreeMemory {
 public:
  explicit TreeMemory(pid_t root) : root_(root) {}

  void sample() {
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = opendir("/proc")) {
      while (dirent* entry = readdir(proc)) {
        pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        if (auto parent = parentOf(pid)) parents[pid] = *parent;
      }
      closedir(proc);
    }
    std::set<pid_t> tree{root_};
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [pid, parent] : parents)
        if (tree.contains(parent) && tree.insert(pid).second) grew = true;
    }
    for (pid_t pid : tree) peaks_[pid] = std::max(peaks_[pid], peakKb(pid));
  }

  double megabytes() const {
    long kb = 0;
    for (const auto& [pid, peak] : peaks_) kb += peak;
    return static_cast<double>(kb) / 1024.0;
  }

 private:
  pid_t root_;
  std::map<pid_t, long> peaks_;
};

// ---- One run ----

struct Program {
  std::string name;
  std::string path;
  bool hasPage;  // waits for "editor.loaded" and is then told to quit
};

const Program& tavrin() {
  static const Program program{"tavrin", TVN_BIN_TAVRIN, true};
  return program;
}
const Program& bare() {
  static const Program program{"bare window", TVN_BIN_BARE_WINDOW, false};
  return program;
}

struct Run {
  std::optional<double> appear;  // ms from process start
  std::optional<double> loaded;
  double peakMB = 0;
  std::string failure;
};

// The milliseconds of "[tvn-timing] <label> <ms> ms" in the output, if printed.
std::optional<double> markIn(const std::string& output, const std::string& label) {
  std::string needle = "[tvn-timing] " + label + " ";
  auto at = output.find(needle);
  if (at == std::string::npos) return std::nullopt;
  auto end = output.find('\n', at);
  if (end == std::string::npos) return std::nullopt;  // the line is not complete yet
  return std::atof(output.c_str() + at + needle.size());
}

gchar** runEnvironment(const fs::path& dir, const std::string& bus, bool cairo) {
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", bus.c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", (dir / "config").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", (dir / "data").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CACHE_HOME", (benchRoot() / "cache").c_str(), TRUE);
  env = g_environ_setenv(env, "TVN_DATA_DIR", (dir / "data" / "tavrin").c_str(), TRUE);
  env = g_environ_setenv(env, "GTK_A11Y", "none", TRUE);  // the private bus has no a11y bus
  if (cairo)
    env = g_environ_setenv(env, "GSK_RENDERER", "cairo", TRUE);
  else
    env = g_environ_unsetenv(env, "GSK_RENDERER");
  return env;
}

// Ends the program: a quit as the session asks for one, then a kill past the limit.
void finish(GPid pid, bool terminate) {
  if (terminate) kill(pid, SIGTERM);
  auto deadline = Clock::now() + kExitLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    poll(nullptr, 0, 20);
  }
}

Run runOnce(const Program& program, bool cairo, bool big) {
  static int serial = 0;
  fs::path dir = benchRoot() / ("run-" + std::to_string(++serial));
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "data" / "tavrin");
  if (big) fs::copy_file(bigLibrary(), dir / "data" / "tavrin" / "drafts.sqlite");

  Run run;
  {
    testing::PrivateBus bus;
    if (bus.address().empty()) {
      run.failure = "cannot start dbus-daemon";
      return run;
    }
    gchar** env = runEnvironment(dir, bus.address(), cairo);
    const char* argv[] = {program.path.c_str(), nullptr};
    GPid pid = 0;
    int out = -1;
    GError* error = nullptr;
    bool spawned = g_spawn_async_with_pipes(
        nullptr, const_cast<char**>(argv), env,
        GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &pid,
        nullptr, &out, nullptr, &error);
    g_strfreev(env);
    if (!spawned) {
      run.failure = error ? error->message : "cannot start the program";
      if (error) g_error_free(error);
      return run;
    }

    std::string output;
    TreeMemory memory(pid);
    const std::string last = program.hasPage ? "editor.loaded" : "window.appear";
    auto deadline = Clock::now() + kRunLimit;
    bool open = true;
    while (open && !markIn(output, last) && Clock::now() < deadline) {
      memory.sample();
      pollfd wait{out, POLLIN, 0};
      if (poll(&wait, 1, kSampleMs) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(out, buffer, sizeof buffer);
      if (n > 0)
        output.append(buffer, static_cast<size_t>(n));
      else
        open = false;  // the program ended
    }
    memory.sample();
    close(out);
    finish(pid, program.hasPage);

    run.appear = markIn(output, "window.appear");
    run.loaded = markIn(output, "editor.loaded");
    run.peakMB = memory.megabytes();
    if (!markIn(output, last)) run.failure = "no \"" + last + "\" mark within the limit";
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return run;
}

// ---- What the runs found ----

struct Measured {
  std::vector<double> appear, loaded, peak;
};
std::map<std::string, Measured>& measured() {
  static std::map<std::string, Measured> results;
  return results;
}

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string key(const Program& program, bool cairo, bool big) {
  return program.name + (big ? ", 10,000 drafts" : "") + (cairo ? ", cairo" : ", default");
}

// The iteration time is the time to the first frame; the counters give the medians.
void BM_Start(benchmark::State& state, const Program* program, bool cairo, bool big) {
  Measured& results = measured()[key(*program, cairo, big)];
  for (auto _ : state) {
    Run run = runOnce(*program, cairo, big);
    if (!run.failure.empty() || !run.appear) {
      state.SkipWithError(run.failure.empty() ? "no window.appear mark" : run.failure.c_str());
      break;
    }
    state.SetIterationTime(*run.appear / 1000.0);
    results.appear.push_back(*run.appear);
    if (run.loaded) results.loaded.push_back(*run.loaded);
    results.peak.push_back(run.peakMB);
  }
  state.counters["appear_ms"] = median(results.appear);
  if (program->hasPage) state.counters["loaded_ms"] = median(results.loaded);
  state.counters["peak_MB"] = median(results.peak);
}

// ---- Another editor, for comparison ----

// The time from spawn to the first top-level window mapped on the display, for a program
// that prints no timing lines of its own. Nothing when it maps none within the limit.
std::optional<double> firstMappedWindow(const std::string& path) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  fs::path dir = benchRoot() / "other";
  fs::create_directories(dir / "config");
  std::optional<double> mapped;
  {
    testing::PrivateBus bus;
    gchar** env = runEnvironment(dir, bus.address(), true);
    const char* argv[] = {path.c_str(), nullptr};
    GPid pid = 0;
    auto start = Clock::now();
    bool spawned =
        g_spawn_async(nullptr, const_cast<char**>(argv), env,
                      GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                  G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, &pid, nullptr);
    g_strfreev(env);
    if (spawned) {
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      while (!mapped && Clock::now() < start + kRunLimit) {
        while (!mapped && XPending(display)) {
          XEvent event;
          XNextEvent(display, &event);
          if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect)
            mapped = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (!mapped) poll(&wait, 1, 100);
      }
      finish(pid, true);
    }
  }
  XCloseDisplay(display);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return mapped;
}

void printSummary() {
  auto& results = measured();
  auto figure = [&](const std::string& name, std::vector<double> Measured::*field) {
    auto it = results.find(name);
    return it == results.end() ? NAN : median(it->second.*field);
  };
  std::printf("\nStart-up, median of %d runs under this display:\n", kRuns);
  std::printf("  %-40s %14s %14s %12s\n", "", "window.appear", "editor.loaded", "peak memory");
  for (const auto& [name, m] : results) {
    std::printf("  %-40s %11.0f ms", name.c_str(), median(m.appear));
    if (m.loaded.empty())
      std::printf(" %14s", "-");
    else
      std::printf(" %11.0f ms", median(m.loaded));
    std::printf(" %9.0f MB\n", median(m.peak));
  }
  for (bool cairo : {true, false}) {
    const char* renderer = cairo ? "cairo" : "default";
    double bareFrame = figure(key(bare(), cairo, false), &Measured::appear);
    for (bool big : {false, true}) {
      std::string name = key(tavrin(), cairo, big);
      double frame = figure(name, &Measured::appear);
      double loaded = figure(name, &Measured::loaded);
      if (std::isnan(frame) || std::isnan(bareFrame)) continue;  // not run (a filter)
      std::printf(
          "  %s renderer%s: first frame %.2fx the bare window's%s; editor.loaded %.0f ms%s\n",
          renderer, big ? ", 10,000 drafts" : "", frame / bareFrame, cairo ? " (target 1.5x)" : "",
          loaded, cairo ? " (target under 1000 ms)" : "");
    }
  }
  gchar* other = g_find_program_in_path("gnome-text-editor");
  if (!other) {
    std::printf("  gnome-text-editor is not installed: no comparison with it\n");
    return;
  }
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i)
    if (auto mapped = firstMappedWindow(other)) times.push_back(*mapped);
  if (times.empty())
    std::printf("  gnome-text-editor mapped no window within %lld s\n",
                static_cast<long long>(kRunLimit.count()));
  else
    std::printf("  gnome-text-editor, cairo: first window mapped %.0f ms after spawn (median)\n",
                median(times));
  g_free(other);
}

}  // namespace
}  // namespace tvn

int main(int argc, char** argv) {
  using namespace tvn;
  benchmark::Initialize(&argc, argv);
  for (bool cairo : {true, false})
    for (auto [program, big] :
         {std::pair{&bare(), false}, std::pair{&tavrin(), false}, std::pair{&tavrin(), true}})
      benchmark::RegisterBenchmark(("BM_Start/" + key(*program, cairo, big)).c_str(), BM_Start,
                                   program, cairo, big)
          ->UseManualTime()
          ->Iterations(kRuns)
          ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  printSummary();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(benchRoot(), ignored);
  return 0;
}
