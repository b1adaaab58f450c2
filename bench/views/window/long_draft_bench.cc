// A writer typing at the end of one long manuscript in the real program: a library of one draft
// of 10,000, 100,000 or 400,000 words (about seven characters of HTML a word), opened as the
// current draft, and 56 keys typed at its end 30 ms apart. Printed beside each size:
// - the open time: the program's own "editor.loaded" mark, against an empty library's;
// - the web process's processor time per key, from the first key until the typed text is in
//   the store (the saves of it included), read from /proc/<pid>/stat of the page's process;
// - the time from the last key reaching the X server to the typed text being in the store,
//   read from the store file beside the running program as another program would;
// - the longest time the page was busy in one stretch over the same span: the page's main
//   thread's time on the processor (/proc/<pid>/task/<pid>/schedstat), read every
//   millisecond, counted busy while it ran for most of each interval.
// Needs a display with the X test extension: the bench command provides one.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <glib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../../tests/common/child_program.h"
#include "../../../tests/common/private_bus.h"
#include "../../../tests/common/program_window.h"
#include "../../../tests/common/x_typist.h"
#include "store/store.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTyped = "and then the writer went on with the story at its very end";
constexpr int kKeyGapMs = 30;
constexpr int kWordsPerParagraph = 100;

// The HTML of a draft of `words` words: a title line, then paragraphs of a hundred words.
std::string manuscript(int words, std::string& plain) {
  static const char* vocabulary[] = {"the",   "river",  "ran",    "past",  "seven", "old",
                                     "houses", "where",  "nobody", "had",   "lived", "since",
                                     "winter", "came",   "early",  "and",   "left",  "late",
                                     "under",  "grey",   "skies",  "quiet", "roads", "of"};
  const int kinds = sizeof vocabulary / sizeof *vocabulary;
  std::string html = "<p>A long manuscript</p>";
  plain.clear();
  int made = 3;
  for (int p = 0; made < words; ++p) {
    std::string para;
    for (int w = 0; w < kWordsPerParagraph && made < words; ++w, ++made) {
      if (!para.empty()) para += ' ';
      para += vocabulary[(p * 7 + w * 3 + w / kinds) % kinds];
    }
    para += '.';
    html += "<p>" + para + "</p>";
    plain += (plain.empty() ? "" : "\n") + para;
  }
  return html;
}

struct Library {
  fs::path home;
  std::string uid;
};

// A signed-out library of one draft of `words` words (none for an empty library), stored as
// the page stores a draft: its document state.
Library library(int words) {
  char pattern[] = "/tmp/tvn-long-XXXXXX";
  Library made{mkdtemp(pattern), ""};
  fs::create_directories(made.home / "config");
  fs::create_directories(made.home / "data" / "tavrin");
  if (words == 0) return made;
  Store store(made.home / "data" / "tavrin" / "drafts.sqlite");
  std::string plain;
  const std::string html = manuscript(words, plain);
  const std::string state = nlohmann::json{{"type", "doc"}, {"html", html}}.dump();
  made.uid = Store::newUid();
  store.saveDoc(made.uid, "A long manuscript",
                ByteView(reinterpret_cast<const std::uint8_t*>(state.data()), state.size()), 0, 0,
                plain, words, std::nullopt, true);
  return made;
}

// ---- The page's process ----

std::vector<long long> statFields(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::vector<long long> fields;
  if (!std::getline(in, line)) return fields;
  auto close = line.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  while (rest >> field) fields.push_back(std::atoll(field.c_str()));
  return fields;
}

// User and system time of the whole process, in milliseconds.
double cpuMs(pid_t pid) {
  auto f = statFields("/proc/" + std::to_string(pid) + "/stat");
  if (f.size() < 13) return 0;
  // After the name: state, ppid, ... utime is the 14th field of the line, the 12th here.
  return double(f[11] + f[12]) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The main thread's time on the processor, in nanoseconds.
long long runNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return ns;
}

// The web content process below the program (under its sandbox's processes): the busiest
// one when there are several.
pid_t webProcessOf(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      pid_t pid = std::atoi(entry->d_name);
      auto f = pid > 0 ? statFields("/proc/" + std::to_string(pid) + "/stat") : std::vector<long long>{};
      if (f.size() >= 2) parents.emplace_back(pid, pid_t(f[1]));
    }
    closedir(proc);
  }
  std::vector<pid_t> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents)
      if (std::find(tree.begin(), tree.end(), parent) != tree.end() &&
          std::find(tree.begin(), tree.end(), pid) == tree.end()) {
        tree.push_back(pid);
        grew = true;
      }
  }
  pid_t best = 0;
  double most = -1;
  for (pid_t pid : tree) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (!name.starts_with("WebKitWebProces")) continue;
    if (cpuMs(pid) > most) {
      most = cpuMs(pid);
      best = pid;
    }
  }
  return best;
}

// Waits until the page's process has been idle for half a second (the draft laid out and
// drawn), within a minute.
void waitIdle(pid_t web) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  double before = cpuMs(web);
  int quiet = 0;
  while (quiet < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double now = cpuMs(web);
    quiet = now - before < 5 ? quiet + 1 : 0;
    before = now;
  }
}

// The longest stretch in which the page's main thread ran for most of the time, in ms.
class BusyWatch {
 public:
  explicit BusyWatch(pid_t web) : web_(web), thread_([this] { run(); }) {}
  ~BusyWatch() { stop(); }
  double stop() {
    if (thread_.joinable()) {
      done_ = true;
      thread_.join();
    }
    return longestMs_;
  }

 private:
  void run() {
    long long ran = runNs(web_);
    gint64 at = g_get_monotonic_time();
    gint64 busySince = 0;
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::microseconds(1000));
      const long long nowRan = runNs(web_);
      const gint64 now = g_get_monotonic_time();
      const bool busy = double(nowRan - ran) / 1000.0 >= 0.7 * double(now - at);
      if (busy && !busySince) busySince = at;
      if (!busy && busySince) {
        longestMs_ = std::max(longestMs_, double(at - busySince) / 1000.0);
        busySince = 0;
      }
      ran = nowRan;
      at = now;
    }
    if (busySince) longestMs_ = std::max(longestMs_, double(at - busySince) / 1000.0);
  }

  pid_t web_;
  std::atomic<bool> done_{false};
  double longestMs_ = 0;
  std::thread thread_;
};

// Whether the draft's stored plain text ends with the typed words.
bool storedTyped(sqlite3* db, const std::string& uid) {
  sqlite3_stmt* row = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(db, "SELECT substr(plain, -200) FROM docs WHERE uid = ?", -1, &row,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(row, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(row) == SQLITE_ROW) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
      std::string tail = text ? text : "";
      for (std::size_t at; (at = tail.find("\xc2\xa0")) != std::string::npos;)
        tail.replace(at, 2, " ");
      found = tail.ends_with(kTyped);
    }
  }
  sqlite3_finalize(row);
  return found;
}

struct Outcome {
  double openMs = 0;
  double cpuPerKeyMs = 0;
  double storedAfterMs = 0;
  double busiestMs = 0;
  std::string failure;
};

Outcome runOnce(int words) {
  Outcome out;
  static testing::XTypist typist;
  if (!typist.usable()) return {.failure = "needs an X display with the test extension"};
  Library lib = library(words);
  testing::PrivateBus bus;
  testing::ChildProgram app;
  const std::string failed = testing::startAtHome(app, TVN_BIN_TAVRIN, lib.home, bus.address());
  Display* x = XOpenDisplay(nullptr);
  ::Window window = 0;
  const std::string mark = "[tvn-timing] editor.loaded ";
  if (!failed.empty() || !app.waitFor(mark, std::chrono::seconds(120)) ||
      !app.waitFor(" ms\n", std::chrono::seconds(5)) ||
      !testing::waitWhileRunning(app, [&] { return (window = testing::shownWindowOf(x, app.pid)) != 0; }) ||
      !typist.focus(window)) {
    XCloseDisplay(x);
    app.waitExit(std::chrono::seconds(0));
    fs::remove_all(lib.home);
    return {.failure = "the program did not start"};
  }
  app.waitFor(" ms\n", std::chrono::seconds(1));
  out.openMs = std::atof(app.output.c_str() + app.output.find(mark) + mark.size());
  const pid_t web = webProcessOf(app.pid);
  if (words > 0 && web > 0) {
    waitIdle(web);
    sqlite3* db = nullptr;
    sqlite3_open_v2((lib.home / "data" / "tavrin" / "drafts.sqlite").c_str(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 1000);
    const std::string typed = kTyped;
    const double cpuBefore = cpuMs(web);
    BusyWatch busy(web);
    gint64 lastKey = 0;
    for (char c : typed) {
      typist.type(std::string(1, c), 0);
      lastKey = g_get_monotonic_time();
      std::this_thread::sleep_for(std::chrono::milliseconds(kKeyGapMs));
    }
    const gint64 deadline = lastKey + 120 * G_USEC_PER_SEC;
    bool stored = false;
    while (!(stored = storedTyped(db, lib.uid)) && g_get_monotonic_time() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const gint64 storedAt = g_get_monotonic_time();
    out.cpuPerKeyMs = (cpuMs(web) - cpuBefore) / double(typed.size());
    out.busiestMs = busy.stop();
    out.storedAfterMs = double(storedAt - lastKey) / 1000.0;
    sqlite3_close(db);
    if (!stored) out.failure = "the typed text never reached the store";
  } else if (words > 0) {
    out.failure = "no web process found";
  }
  XCloseDisplay(x);
  typist.chord("q", {"Control_L"}, 0);
  app.waitExit(std::chrono::seconds(60));
  fs::remove_all(lib.home);
  return out;
}

double emptyOpenMs() {
  static const double ms = runOnce(0).openMs;
  return ms;
}

void BM_TypingAtTheEndOfALongDraft(benchmark::State& state) {
  const int words = int(state.range(0));
  const double empty = emptyOpenMs();
  Outcome out;
  for (auto _ : state) out = runOnce(words);
  if (!out.failure.empty()) return state.SkipWithError(out.failure.c_str());
  std::printf("%7d words: web process %.1f ms/key, stored %.0f ms after the last key, "
              "busiest %.0f ms, opened in %.0f ms (empty library %.0f ms, x%.2f)\n",
              words, out.cpuPerKeyMs, out.storedAfterMs, out.busiestMs, out.openMs, empty,
              empty > 0 ? out.openMs / empty : 0);
  state.counters["cpu_ms_per_key"] = out.cpuPerKeyMs;
  state.counters["stored_after_ms"] = out.storedAfterMs;
  state.counters["busiest_ms"] = out.busiestMs;
  state.counters["open_ms"] = out.openMs;
  state.counters["empty_open_ms"] = empty;
}
BENCHMARK(BM_TypingAtTheEndOfALongDraft)
    ->ArgName("words")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(400000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvn

BENCHMARK_MAIN();
