// What the GUI benchmarks share: running the main loop until something happens, beside
// the private home and model that every benchmark of the model has.
#pragma once

#include <glib.h>
#include <time.h>

#include <filesystem>
#include <functional>
#include <string>

#include <glibmm/main.h>

#include "../bench_library.h"

namespace tvn::bench {

// Runs the main loop until `done` or the time is up; returns `done()`.
inline bool runUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < deadline)
    if (!context->iteration(false)) g_usleep(200);
  return done();
}

// The main thread's own processor time: it leaves out the time the system gave to other
// threads, though not what a virtual machine's host takes unseen.
inline double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace tvn::bench
