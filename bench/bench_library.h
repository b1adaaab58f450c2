// What the model and view benchmarks share: a model on a real database in a private
// temporary home, and the plain drafts they fill its library with. The drafts' shapes that
// a benchmark measures (pins, folders, notes) stay in the benchmark.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "model/app_model.h"

namespace tvn::bench {

// A new folder under /tmp named from `prefix`, made the home of the settings and the data
// of models created after this.
std::filesystem::path privateHome(const std::string& prefix);

// A new private home, removed with all in it when this goes.
struct PrivateHome {
  explicit PrivateHome(const std::string& prefix = "tvn-bench") : root(privateHome(prefix)) {}
  ~PrivateHome();
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

  std::filesystem::path root;
};

// A model made on a private home of its own, which goes after it.
struct BenchModel {
  PrivateHome home;
  std::unique_ptr<AppModel> model = std::make_unique<AppModel>(ModelServices{});
};

// Writes `count` drafts, "Draft 0" onwards, each of two short lines with word counts that
// vary; `each`, when given, runs after each draft with its number and uid.
void addDrafts(Store& store, int count,
               const std::function<void(int, const std::string&)>& each = {});

}  // namespace tvn::bench
