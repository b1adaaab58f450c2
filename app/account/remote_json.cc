#include "account/remote_json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tvn {
namespace {

using Json = nlohmann::json;

const Json* member(const Json& entry, const char* key) {
  if (!entry.is_object()) return nullptr;
  auto it = entry.find(key);
  return it == entry.end() ? nullptr : &*it;
}

std::optional<std::string> textOf(const Json& entry, const char* key) {
  const Json* v = member(entry, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::string text(const Json& entry, const char* key) {
  return textOf(entry, key).value_or("");
}

// Integers exactly; a floating-point number only when it holds a whole value in range.
std::int64_t number(const Json& entry, const char* key) {
  const Json* v = member(entry, key);
  if (!v) return 0;
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) {
    auto u = v->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<std::int64_t>(u)
               : 0;
  }
  if (v->is_number_float()) {
    double d = v->get<double>();
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2233720368547758e18 &&
        d < 9.2233720368547758e18) {
      return static_cast<std::int64_t>(d);
    }
  }
  return 0;
}

bool flag(const Json& entry, const char* key) {
  const Json* v = member(entry, key);
  return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

RemoteDoc remoteDocFromJson(const Json& e) {
  RemoteDoc d;
  d.uid = text(e, "uid");
  d.title = text(e, "title");
  d.words = number(e, "words");
  d.ySeq = number(e, "y_seq");
  d.pinned = flag(e, "pinned");
  d.pinnedClock = number(e, "pinned_clock");
  d.pinRank = number(e, "pin_rank");
  d.pinRankClock = number(e, "pin_rank_clock");
  d.deleted = flag(e, "deleted");
  d.deletedClock = number(e, "deleted_clock");
  d.archived = flag(e, "archived");
  d.archivedClock = number(e, "archived_clock");
  d.folder = textOf(e, "folder");
  d.folderClock = number(e, "folder_clock");
  d.folderRank = number(e, "folder_rank");
  d.folderRankClock = number(e, "folder_rank_clock");
  d.updatedAt = textOf(e, "updated_at");
  d.createdAt = textOf(e, "created_at");
  return d;
}

RemoteFolder remoteFolderFromJson(const Json& e) {
  RemoteFolder f;
  f.uid = text(e, "uid");
  f.name = text(e, "name");
  f.nameClock = number(e, "name_clock");
  f.sortKey = number(e, "sort_key");
  f.sortClock = number(e, "sort_clock");
  f.deleted = flag(e, "deleted");
  f.deletedClock = number(e, "deleted_clock");
  f.manual = flag(e, "manual");
  f.manualClock = number(e, "manual_clock");
  return f;
}

RemoteNote remoteNoteFromJson(const Json& e) {
  RemoteNote n;
  n.uid = text(e, "uid");
  n.body = text(e, "body");
  n.bodyClock = number(e, "body_clock");
  n.decision = flag(e, "decision");
  n.decisionClock = number(e, "decision_clock");
  n.reversed = flag(e, "reversed");
  n.reversedClock = number(e, "reversed_clock");
  n.deleted = flag(e, "deleted");
  n.deletedClock = number(e, "deleted_clock");
  n.at = number(e, "at");
  n.tz = text(e, "tz");
  n.line = text(e, "line");
  n.lineClock = number(e, "line_clock");
  n.done = flag(e, "done");
  n.doneClock = number(e, "done_clock");
  return n;
}

}  // namespace tvn
