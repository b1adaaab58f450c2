// A test fixture with a private home for each test: temporary configuration and data folders named
// through the XDG variables, with Defaults reading from them, all put back afterwards.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/defaults.h"

namespace tvn {

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    char* made = g_dir_make_tmp("tvn-test-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    root_ = made;
    g_free(made);
    setEnv("XDG_CONFIG_HOME", (root_ / "config").string());
    setEnv("XDG_DATA_HOME", (root_ / "data").string());
    setEnv("TVN_DATA_DIR", std::nullopt);
    Defaults::resetCache();
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    Defaults::resetCache();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Sets (or with nothing, unsets) a variable for this test only.
  void setEnv(const std::string& name, std::optional<std::string> value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tvn
