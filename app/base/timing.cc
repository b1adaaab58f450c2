#include "base/timing.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace tvn {
namespace {

// Seconds since boot on the clock the kernel counts process start times on: it keeps
// running while the machine sleeps, as the start time does.
double secondsSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// When the kernel's record cannot be read, timing counts from the first use instead.
double processStart() {
  std::ifstream in("/proc/self/stat");
  std::stringstream line;
  line << in.rdbuf();
  long ticksPerSecond = sysconf(_SC_CLK_TCK);
  auto ticks = Timing::startTicks(line.str());
  if (!in || !ticks || ticksPerSecond <= 0) return secondsSinceBoot();
  return static_cast<double>(*ticks) / static_cast<double>(ticksPerSecond);
}

double start() {
  static const double seconds = processStart();
  return seconds;
}

std::vector<std::pair<std::string, double>>& printed() {
  static std::vector<std::pair<std::string, double>> list;
  return list;
}

}  // namespace

std::optional<uint64_t> Timing::startTicks(std::string_view statLine) {
  // The command name (field 2) is in parentheses and may itself hold spaces and
  // parentheses, so counting starts after its last closing parenthesis, at field 3.
  auto close = statLine.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = statLine.substr(close + 1);
  int field = 2;
  while (!rest.empty()) {
    auto begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos) break;
    rest.remove_prefix(begin);
    auto end = rest.find(' ');
    std::string_view word = rest.substr(0, end);
    if (++field == 22) {
      uint64_t ticks = 0;
      auto [ptr, error] = std::from_chars(word.data(), word.data() + word.size(), ticks);
      if (error != std::errc() || ptr != word.data() + word.size()) return std::nullopt;
      return ticks;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

double Timing::elapsed() {
  return (secondsSinceBoot() - start()) * 1000.0;
}

void Timing::mark(std::string_view label) {
  static std::unordered_set<std::string> seen;
  if (!seen.emplace(label).second) return;
  double ms = elapsed();
  printed().emplace_back(std::string(label), ms);
  std::printf("[tvn-timing] %.*s %.0f ms\n", static_cast<int>(label.size()), label.data(), ms);
  // Flushed at once: the line must survive a process killed right after it.
  std::fflush(stdout);
}

const std::vector<std::pair<std::string, double>>& Timing::marks() {
  return printed();
}

}  // namespace tvn
