// Points the configuration and data folders at a fresh temporary folder for one test, so
// the model and its defaults never touch the real ones.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <glib.h>

#include "platform/defaults.h"

namespace tvn::testing {

class TempHome {
 public:
  TempHome() {
    char pattern[] = "/tmp/tvn-test-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(root_ / "config");
    std::filesystem::create_directories(root_ / "data");
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("TVN_DATA_DIR", (root_ / "data" / "tavrin").c_str(), 1);
    Defaults::resetCache();
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    Defaults::resetCache();
  }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path dataDir() const { return root_ / "data" / "tavrin"; }

 private:
  std::filesystem::path root_;
};

}  // namespace tvn::testing
