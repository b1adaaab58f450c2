// The host's deadlines, each a constant that a test may shorten through the environment
// (the program answers the same way, only sooner).
#pragma once

#include <chrono>
#include <cstdlib>

namespace tvn {

// `fallback`, or the environment variable `name` when it holds a positive whole number of
// milliseconds.
inline std::chrono::milliseconds deadlineFromEnvironment(const char* name,
                                                         std::chrono::milliseconds fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return *end == '\0' && value > 0 ? std::chrono::milliseconds(value) : fallback;
}

}  // namespace tvn
