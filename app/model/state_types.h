// Small types of the model's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tvn {

// What the main window shows.
enum class Route { doc, drafts, templates, record, log };

// Which drafts the drafts list shows.
enum class DraftsFilter { all, pinned, archived, trash };

// The sidebar group a dragged row came from; `folder` carries the folder's uid.
struct SideGroup {
  enum class Kind { pinned, folder, recent };
  Kind kind = Kind::recent;
  std::string folder;
  bool operator==(const SideGroup&) const = default;
};

// The editor's counts for the open draft. Deliberately without equality: every write notifies.
struct Stats {
  int64_t words = 0;
  int64_t sel = 0;
  int64_t chars = 0;
  int64_t minutes = 0;
};

// Which columns of the split view show.
enum class SplitVisibility { all, doubleColumn, detailOnly };

// Where a dragged row would land. Without equality, like the other drag markers' holders.
struct DropLanding {
  std::string uid;
  bool below = false;
};

std::string to_string(Route route);
std::optional<Route> parseRoute(std::string_view text);
std::string to_string(DraftsFilter filter);
std::optional<DraftsFilter> parseDraftsFilter(std::string_view text);

}  // namespace tvn
