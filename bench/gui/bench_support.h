// What the GUI benchmarks share: running the main loop until something happens, and a
// private folder for a model's settings and data.
#pragma once

#include <glib.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include <glibmm/main.h>

#include "platform/defaults.h"

namespace tvn::bench {

// Runs the main loop until `done` or the time is up; returns `done()`.
inline bool runUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < deadline)
    if (!context->iteration(false)) g_usleep(200);
  return done();
}

// A new folder under /tmp named from `prefix`, made the home of the settings and the data
// of models created after this.
inline std::filesystem::path privateHome(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  std::filesystem::path root = mkdtemp(pattern.data());
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("TVN_DATA_DIR", (root / "data").c_str(), 1);
  Defaults::resetCache();
  return root;
}

}  // namespace tvn::bench
