// The launch-timing log: one line on standard output the first time each stage of start-up
// is reached, counted from the moment the kernel started the process, so that the time
// spent before main() shows as well. Not a general profiler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tvn {

class Timing {
 public:
  Timing() = delete;

  // Prints "[tvn-timing] <label> <ms> ms" the first time a label is marked, and nothing on
  // later calls with it. Main thread only.
  static void mark(std::string_view label);

  // The marks printed so far, in order, with their milliseconds since the process started.
  static const std::vector<std::pair<std::string, double>>& marks();

  // Milliseconds since the process started.
  static double elapsed();

  // The process's start time in clock ticks since boot: field 22 of a /proc/<pid>/stat
  // line. Nothing when the line cannot be read that far.
  static std::optional<uint64_t> startTicks(std::string_view statLine);
};

}  // namespace tvn
