// Start-up of the real program as a user waits for it: from spawn to the first frame of the
// main window ("window.appear") and to the editor page's "loaded", each read from the
// program's own timing lines, beside a bare gtkmm window program; with the cairo renderer
// and the default one, on an empty library and on one of 10,000 drafts (and, with the cairo
// renderer, of 50,000, against the empty library's time). Also the time to the
// first top-level window mapped on the display, and the peak memory of the main process and
// of all its processes (the web processes included, each named in the print) until the page
// has loaded, beside the smallest program that shows a web view
// (bench/views/window/bare_web_view.cc). Where GNOME
// Text Editor is installed it runs beside them as the yardstick of a desktop editor; where it
// is not, the comparison is skipped with a line saying so. Every run gets fresh folders; the
// runs of one program share a session bus of that program's own, as the runs of a desktop
// session share its bus (a bus's first clients pay for its start-up), and each run waits until
// the one before has ended, so no run meets another's instance.
// Needs a display: the bench command provides a virtual one.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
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
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../../tests/common/private_bus.h"
#include "store/store.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
// The libraries measured beside the empty one: the first against the other editor, the
// second against the empty library's own time.
constexpr int kBigLibrary = 10000;
constexpr int kHugeLibrary = 50000;
// A program that has not reached its mark by then has failed this run.
constexpr auto kRunLimit = std::chrono::seconds(60);
constexpr auto kExitLimit = std::chrono::seconds(20);
// A program without timing lines of its own is measured until this long after its window maps,
// so that the memory it takes to show its window is counted.
constexpr auto kSettle = std::chrono::milliseconds(1000);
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

// A signed-out database of `drafts` drafts of about 1,000 characters, filled through the
// store once (in one grouped write); each run starts from a copy of it.
const fs::path& library(int drafts) {
  static std::map<int, fs::path> made;
  auto& file = made[drafts];
  if (!file.empty()) return file;
  fs::path path = benchRoot() / ("library-" + std::to_string(drafts)) / "drafts.sqlite";
  fs::create_directories(path.parent_path());
  Store store(path);
  std::string plain;
  while (plain.size() < 1000) plain += "Words of a draft that is long enough to look real. ";
  nlohmann::json content = {{"type", "doc"}, {"html", "<p>" + plain + "</p>"}};
  store.grouped([&] {
    for (int i = 0; i < drafts; ++i)
      if (!store.createDoc(Store::newUid(), "Draft " + std::to_string(i), content.dump(), plain,
                           180, std::nullopt))
        return false;
    return true;
  });
  store.indexAll();  // as a library the application has had for a while is
  return file = path;
}

std::string draftsName(int drafts) {
  return drafts == kHugeLibrary ? "50,000 drafts" : drafts ? "10,000 drafts" : "";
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

// A field of /proc/PID/status or smaps_rollup in kB, 0 when missing.
long procKb(pid_t pid, const char* file, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
      return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

// The process's command name, as the kernel keeps it (cut to 15 characters).
std::string commandOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name.empty() ? "?" : name;
}

// The largest peak seen of the program and of every process below it (the web content and
// network processes), by pid, so that a process gone by the end still counts. Resident sets
// count the libraries the processes share once in each, so the memory they take together is
// also taken as the largest sum of their proportional sets (each shared page divided among
// its sharers) at one moment.
class TreeMemory {
 public:
  explicit TreeMemory(pid_t root) : root_(root) {}

  // The program and every process below it now.
  std::set<pid_t> members() const {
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
    return tree;
  }

  void sample() {
    long together = 0;
    std::map<std::string, int> names;
    for (pid_t pid : members()) {
      peaks_[pid] = std::max(peaks_[pid], peakKb(pid));
      together += procKb(pid, "smaps_rollup", "Pss");
      ++names[commandOf(pid)];
    }
    if (together > togetherKb_) {
      togetherKb_ = together;
      togetherNames_ = listed(names);
    }
    rootAnonKb_ = std::max(rootAnonKb_, procKb(root_, "status", "RssAnon"));
  }

  // The proportional sets of the program and all its processes at this moment (the page has
  // just loaded), summed, with each process's own share by name.
  void sampleAtLoaded() {
    std::map<std::string, int> names;
    std::map<std::string, long> shares;
    atLoadedKb_ = 0;
    for (pid_t pid : members()) {
      const long pss = procKb(pid, "smaps_rollup", "Pss");
      atLoadedKb_ += pss;
      ++names[commandOf(pid)];
      shares[commandOf(pid)] += pss;
    }
    atLoadedOf_.clear();
    for (const auto& [name, kb] : shares) {
      char share[32];
      std::snprintf(share, sizeof share, " %.0f MB", static_cast<double>(kb) / 1024.0);
      atLoadedOf_ += (atLoadedOf_.empty() ? "" : ", ") + name +
                     (names[name] > 1 ? " x" + std::to_string(names[name]) : "") + share;
    }
  }
  double atLoadedMegabytes() const { return static_cast<double>(atLoadedKb_) / 1024.0; }
  const std::string& atLoadedOf() const { return atLoadedOf_; }

  double togetherMegabytes() const { return static_cast<double>(togetherKb_) / 1024.0; }
  // The processes the largest proportional sum was taken over, by name.
  const std::string& togetherNames() const { return togetherNames_; }
  // The main process's own memory: its resident set less the files (libraries) mapped in it.
  double rootAnonMegabytes() const { return static_cast<double>(rootAnonKb_) / 1024.0; }

  double megabytes() const {
    long kb = 0;
    for (const auto& [pid, peak] : peaks_) kb += peak;
    return static_cast<double>(kb) / 1024.0;
  }

  // The main process alone.
  double rootMegabytes() const {
    auto it = peaks_.find(root_);
    return it == peaks_.end() ? 0 : static_cast<double>(it->second) / 1024.0;
  }

 private:
  static std::string listed(const std::map<std::string, int>& names) {
    std::string text;
    for (const auto& [name, count] : names)
      text += (text.empty() ? "" : ", ") + name + (count > 1 ? " x" + std::to_string(count) : "");
    return text;
  }

  pid_t root_;
  std::map<pid_t, long> peaks_;
  long togetherKb_ = 0, rootAnonKb_ = 0, atLoadedKb_ = 0;
  std::string togetherNames_, atLoadedOf_;
};

// ---- One run ----

struct Program {
  enum class Ends { loaded, appear, mapped };
  std::string name;
  std::string path;
  // What a run waits for: "editor.loaded" (and then asks the program to quit), the bare
  // window's "window.appear" (it then quits by itself), or, for a program that prints no
  // timing lines, its first mapped window and the settling time after it.
  Ends ends;
  bool hasPage() const { return ends == Ends::loaded; }
};

const Program& tavrin() {
  static const Program program{"tavrin", TVN_BIN_TAVRIN, Program::Ends::loaded};
  return program;
}
const Program& bare() {
  static const Program program{"bare window", TVN_BIN_BARE_WINDOW, Program::Ends::appear};
  return program;
}
// The smallest program that shows a web view: the yardstick of the main process's memory.
const Program& bareWebView() {
  static const Program program{"bare web view", TVN_BIN_BARE_WEB_VIEW, Program::Ends::loaded};
  return program;
}
// Nothing when it is not installed.
const Program* otherEditor() {
  static const std::optional<Program> program = []() -> std::optional<Program> {
    gchar* path = g_find_program_in_path("gnome-text-editor");
    if (!path) return std::nullopt;
    Program found{"gnome-text-editor", path, Program::Ends::mapped};
    g_free(path);
    return found;
  }();
  return program ? &*program : nullptr;
}

struct Run {
  std::optional<double> appear;  // ms from process start
  std::optional<double> loaded;
  std::optional<double> mapped;  // ms from spawn to the first top-level window mapped
  double peakMB = 0;             // all the program's processes, resident sets summed
  double togetherMB = 0;         // all the program's processes, proportional sets
  double mainPeakMB = 0;         // the main process alone
  double mainAnonMB = 0;         // the main process's anonymous memory
  std::string togetherOf;        // the processes `togetherMB` was taken over
  double atLoadedMB = 0;         // all the program's processes, proportional sets at "loaded"
  std::string atLoadedOf;        // each process's share of `atLoadedMB`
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
  // The web view's compositing is the program's own choice, measured as it ships: the bench
  // command's switch for the other benchmarks is not passed on.
  env = g_environ_unsetenv(env, "WEBKIT_DISABLE_COMPOSITING_MODE");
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

// Waits, within a limit, until no well-known name is owned on the bus: the instance of the run
// before has left it, so the next one starts as a first instance does.
void waitForQuietBus(const std::string& address) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return;
  }
  auto deadline = Clock::now() + kExitLimit;
  while (Clock::now() < deadline) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) break;
    bool quiet = true;
    GVariantIter* names = nullptr;
    const char* name = nullptr;
    g_variant_get(reply, "(as)", &names);
    while (g_variant_iter_next(names, "&s", &name))
      if (name[0] != ':' && std::string_view(name) != "org.freedesktop.DBus") quiet = false;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    if (quiet) break;
    poll(nullptr, 0, 10);
  }
  g_object_unref(bus);
}

// Watches the display for top-level windows being mapped: the moment a user first sees a
// program's window, for any program, timing lines or not. Only one program runs at a time,
// so the first map after the spawn is its own.
class MapWatch {
 public:
  MapWatch() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~MapWatch() {
    if (display_) XCloseDisplay(display_);
  }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  int fd() const { return display_ ? ConnectionNumber(display_) : -1; }

  // Reads what the display has sent; true once a top-level window has been mapped.
  bool mapped() {
    while (display_ && !mapped_ && XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_) &&
          !event.xmap.override_redirect)
        mapped_ = true;
    }
    return mapped_;
  }

 private:
  Display* display_;
  bool mapped_ = false;
};

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Run runOnce(const Program& program, bool cairo, int drafts) {
  static int serial = 0;
  fs::path dir = benchRoot() / ("run-" + std::to_string(++serial));
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "data" / "tavrin");
  if (drafts) fs::copy_file(library(drafts), dir / "data" / "tavrin" / "drafts.sqlite");

  Run run;
  {
    static std::map<std::string, std::unique_ptr<testing::PrivateBus>> buses;
    auto& shared = buses[program.name];
    if (!shared) shared = std::make_unique<testing::PrivateBus>();
    const testing::PrivateBus& bus = *shared;
    if (bus.address().empty()) {
      run.failure = "cannot start dbus-daemon";
      return run;
    }
    waitForQuietBus(bus.address());
    MapWatch maps;
    gchar** env = runEnvironment(dir, bus.address(), cairo);
    const char* argv[] = {program.path.c_str(), nullptr};
    GPid pid = 0;
    int out = -1;
    GError* error = nullptr;
    auto start = Clock::now();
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
    const std::string last =
        program.ends == Program::Ends::loaded ? "editor.loaded" : "window.appear";
    auto done = [&] {
      if (program.ends != Program::Ends::mapped) return markIn(output, last).has_value();
      return run.mapped && msSince(start) > *run.mapped + double(kSettle.count());
    };
    auto deadline = start + kRunLimit;
    bool open = true;
    while (!done() && Clock::now() < deadline) {
      memory.sample();
      pollfd wait[2] = {{open ? out : -1, POLLIN, 0}, {maps.fd(), POLLIN, 0}};
      poll(wait, 2, kSampleMs);
      if (!run.mapped && maps.mapped()) run.mapped = msSince(start);
      if (!open || !(wait[0].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(out, buffer, sizeof buffer);
      if (n > 0)
        output.append(buffer, static_cast<size_t>(n));
      else
        open = false;  // the program ended
      if (!open && program.ends != Program::Ends::mapped) break;
    }
    memory.sample();
    if (program.hasPage() && markIn(output, "editor.loaded")) memory.sampleAtLoaded();
    close(out);
    finish(pid, program.ends != Program::Ends::appear);

    run.appear = markIn(output, "window.appear");
    run.loaded = markIn(output, "editor.loaded");
    run.peakMB = memory.megabytes();
    run.mainPeakMB = memory.rootMegabytes();
    run.togetherMB = memory.togetherMegabytes();
    run.mainAnonMB = memory.rootAnonMegabytes();
    run.togetherOf = memory.togetherNames();
    run.atLoadedMB = memory.atLoadedMegabytes();
    run.atLoadedOf = memory.atLoadedOf();
    if (!done())
      run.failure = program.ends == Program::Ends::mapped
                        ? "no window mapped within the limit"
                        : "no \"" + last + "\" mark within the limit";
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return run;
}

// ---- What the runs found ----

struct Measured {
  std::vector<double> appear, loaded, mapped, peak, mainPeak, together, mainAnon, atLoaded;
  std::string togetherOf;  // of the last run
  std::string atLoadedOf;  // of the last run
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

std::string key(const Program& program, bool cairo, int drafts) {
  return program.name + (drafts ? ", " + draftsName(drafts) : "") +
         (cairo ? ", cairo" : ", default");
}

// The iteration time is the time to the first frame (to the mapped window for a program
// without timing lines); the counters give the medians.
void BM_Start(benchmark::State& state, const Program* program, bool cairo, int drafts) {
  Measured& results = measured()[key(*program, cairo, drafts)];
  for (auto _ : state) {
    Run run = runOnce(*program, cairo, drafts);
    std::optional<double> first = program->ends == Program::Ends::mapped ? run.mapped : run.appear;
    if (!run.failure.empty() || !first) {
      state.SkipWithError(run.failure.empty() ? "no window.appear mark" : run.failure.c_str());
      break;
    }
    state.SetIterationTime(*first / 1000.0);
    if (run.appear) results.appear.push_back(*run.appear);
    if (run.loaded) results.loaded.push_back(*run.loaded);
    if (run.mapped) results.mapped.push_back(*run.mapped);
    results.peak.push_back(run.peakMB);
    results.mainPeak.push_back(run.mainPeakMB);
    results.together.push_back(run.togetherMB);
    results.mainAnon.push_back(run.mainAnonMB);
    results.togetherOf = run.togetherOf;
    if (program->hasPage()) {
      results.atLoaded.push_back(run.atLoadedMB);
      results.atLoadedOf = run.atLoadedOf;
    }
  }
  if (program->ends != Program::Ends::mapped) state.counters["appear_ms"] = median(results.appear);
  if (program->hasPage()) state.counters["loaded_ms"] = median(results.loaded);
  state.counters["mapped_ms"] = median(results.mapped);
  state.counters["peak_MB"] = median(results.peak);
  state.counters["main_peak_MB"] = median(results.mainPeak);
  state.counters["together_MB"] = median(results.together);
  if (program->hasPage()) state.counters["at_loaded_MB"] = median(results.atLoaded);
}

void printSummary() {
  auto& results = measured();
  auto figure = [&](const std::string& name, std::vector<double> Measured::*field) {
    auto it = results.find(name);
    return it == results.end() ? NAN : median(it->second.*field);
  };
  auto ms = [](double value) {
    char text[32];
    if (std::isnan(value))
      std::snprintf(text, sizeof text, "%11s", "-");
    else
      std::snprintf(text, sizeof text, "%8.0f ms", value);
    return std::string(text);
  };
  std::printf("\nStart-up, median of %d runs under this display (memory: peak resident set):\n",
              kRuns);
  std::printf("  %-40s %11s %11s %11s %11s %11s %11s %11s\n", "", "mapped", "appear", "loaded",
              "main proc", "main anon", "all procs", "together");
  for (const auto& [name, m] : results)
    std::printf("  %-40s %s %s %s %8.0f MB %8.0f MB %8.0f MB %8.0f MB\n", name.c_str(),
                ms(median(m.mapped)).c_str(), ms(median(m.appear)).c_str(),
                ms(median(m.loaded)).c_str(), median(m.mainPeak), median(m.mainAnon),
                median(m.peak), median(m.together));
  std::printf(
      "  (all procs: peak resident sets summed; together: proportional sets at one moment)\n");
  for (const auto& [name, m] : results)
    if (!m.togetherOf.empty())
      std::printf("  %-40s together over: %s\n", name.c_str(), m.togetherOf.c_str());
  for (const auto& [name, m] : results)
    if (!m.atLoadedOf.empty())
      std::printf("  %-40s at editor.loaded %.0f MB (proportional sets): %s\n", name.c_str(),
                  median(m.atLoaded), m.atLoadedOf.c_str());
  for (bool cairo : {true, false}) {
    const char* renderer = cairo ? "cairo" : "default";
    double bareFrame = figure(key(bare(), cairo, 0), &Measured::appear);
    for (int drafts : {0, kBigLibrary}) {
      std::string name = key(tavrin(), cairo, drafts);
      double frame = figure(name, &Measured::appear);
      double loaded = figure(name, &Measured::loaded);
      if (std::isnan(frame) || std::isnan(bareFrame)) continue;  // not run (a filter)
      std::printf(
          "  %s renderer%s: first frame %.2fx the bare window's%s; editor.loaded %.0f ms%s\n",
          renderer, drafts ? (", " + draftsName(drafts)).c_str() : "", frame / bareFrame,
          cairo ? " (target 1.5x)" : "", loaded, cairo ? " (target under 600 ms)" : "");
    }
  }
  const double webMain = figure(key(bareWebView(), true, 0), &Measured::mainPeak);
  const double webAtLoaded = figure(key(bareWebView(), true, 0), &Measured::atLoaded);
  for (int drafts : {0, kBigLibrary}) {
    const std::string name = key(tavrin(), true, drafts);
    const double main = figure(name, &Measured::mainPeak);
    if (std::isnan(main) || std::isnan(webMain)) continue;
    std::printf(
        "  cairo renderer%s, beside the bare web view: main process peak %.0f MB, %.2fx its %.0f "
        "MB (target 1.1x); all processes together at editor.loaded %.0f MB (target under 200 "
        "MB; the bare web view's %.0f MB), the most at one moment until then %.0f MB\n",
        drafts ? (", " + draftsName(drafts)).c_str() : "", main, main / webMain, webMain,
        figure(name, &Measured::atLoaded), webAtLoaded, figure(name, &Measured::together));
  }
  const double emptyMapped = figure(key(tavrin(), true, 0), &Measured::mapped);
  const double hugeMapped = figure(key(tavrin(), true, kHugeLibrary), &Measured::mapped);
  if (!std::isnan(emptyMapped) && !std::isnan(hugeMapped))
    std::printf(
        "  cairo renderer, %s: mapped window %.2fx the empty library's time (target 1.3x)\n",
        draftsName(kHugeLibrary).c_str(), hugeMapped / emptyMapped);
  const Program* other = otherEditor();
  if (!other) {
    std::printf("  gnome-text-editor is not installed: no comparison with it\n");
    return;
  }
  std::string otherName = key(*other, true, 0);
  double otherMapped = figure(otherName, &Measured::mapped);
  double otherMain = figure(otherName, &Measured::mainPeak);
  double otherAnon = figure(otherName, &Measured::mainAnon);
  if (std::isnan(otherMapped)) return;  // not run (a filter)
  for (int drafts : {0, kBigLibrary}) {
    std::string name = key(tavrin(), true, drafts);
    double mapped = figure(name, &Measured::mapped);
    if (std::isnan(mapped)) continue;
    const double anon = figure(name, &Measured::mainAnon);
    std::printf(
        "  cairo renderer%s, beside gnome-text-editor: mapped window %.2fx its time%s; main "
        "process %.0f MB, %.2fx its %.0f MB, of which its own (not libraries) "
        "%.0f MB, %.2fx its %.0f MB; all processes together %.0f MB ("
        "resident sets summed %.0f MB)\n",
        drafts ? (", " + draftsName(drafts)).c_str() : "", mapped / otherMapped,
        drafts ? " (target 0.8x)" : "", figure(name, &Measured::mainPeak),
        figure(name, &Measured::mainPeak) / otherMain, otherMain, anon, anon / otherAnon, otherAnon,
        figure(name, &Measured::together), figure(name, &Measured::peak));
  }
}

}  // namespace
}  // namespace tvn

int main(int argc, char** argv) {
  using namespace tvn;
  benchmark::Initialize(&argc, argv);
  auto measure = [](const Program* program, bool cairo, int drafts) {
    benchmark::RegisterBenchmark(("BM_Start/" + key(*program, cairo, drafts)).c_str(), BM_Start,
                                 program, cairo, drafts)
        ->UseManualTime()
        ->Iterations(kRuns)
        ->Unit(benchmark::kMillisecond);
  };
  for (bool cairo : {true, false}) {
    measure(&bare(), cairo, 0);
    measure(&tavrin(), cairo, 0);
    measure(&tavrin(), cairo, kBigLibrary);
  }
  // The largest library and the bare web view are measured with the renderer of the targets
  // only.
  measure(&tavrin(), true, kHugeLibrary);
  measure(&bareWebView(), true, 0);
  // The other editor has no library to fill: one measure, with the renderer of the targets.
  if (const Program* other = otherEditor())
    benchmark::RegisterBenchmark(("BM_Start/" + key(*other, true, 0)).c_str(), BM_Start, other,
                                 true, 0)
        ->UseManualTime()
        ->Iterations(kRuns)
        ->Unit(benchmark::kMillisecond);
  else
    std::printf("gnome-text-editor is not installed: the comparison with it is skipped\n");
  benchmark::RunSpecifiedBenchmarks();
  printSummary();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(benchRoot(), ignored);
  return 0;
}
