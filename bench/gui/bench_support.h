// What the GUI benchmarks share: running the main loop until something happens, beside
// the private home and model that every benchmark of the model has.
#pragma once

#include <glib.h>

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

}  // namespace tvn::bench
