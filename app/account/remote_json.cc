#include "account/remote_json.h"
#include "base/json_read.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tvn {

RemoteDoc remoteDocFromJson(const Json& e) {
  RemoteDoc d;
  d.uid = json::text(e, "uid").value_or("");
  d.title = json::text(e, "title").value_or("");
  d.words = json::exactInteger(e, "words").value_or(0);
  d.ySeq = json::exactInteger(e, "y_seq").value_or(0);
  d.pinned = json::flag(e, "pinned").value_or(false);
  d.pinnedClock = json::exactInteger(e, "pinned_clock").value_or(0);
  d.pinRank = json::exactInteger(e, "pin_rank").value_or(0);
  d.pinRankClock = json::exactInteger(e, "pin_rank_clock").value_or(0);
  d.deleted = json::flag(e, "deleted").value_or(false);
  d.deletedClock = json::exactInteger(e, "deleted_clock").value_or(0);
  d.archived = json::flag(e, "archived").value_or(false);
  d.archivedClock = json::exactInteger(e, "archived_clock").value_or(0);
  d.folder = json::text(e, "folder");
  d.folderClock = json::exactInteger(e, "folder_clock").value_or(0);
  d.folderRank = json::exactInteger(e, "folder_rank").value_or(0);
  d.folderRankClock = json::exactInteger(e, "folder_rank_clock").value_or(0);
  d.updatedAt = json::text(e, "updated_at");
  d.createdAt = json::text(e, "created_at");
  return d;
}

RemoteFolder remoteFolderFromJson(const Json& e) {
  RemoteFolder f;
  f.uid = json::text(e, "uid").value_or("");
  f.name = json::text(e, "name").value_or("");
  f.nameClock = json::exactInteger(e, "name_clock").value_or(0);
  f.sortKey = json::exactInteger(e, "sort_key").value_or(0);
  f.sortClock = json::exactInteger(e, "sort_clock").value_or(0);
  f.deleted = json::flag(e, "deleted").value_or(false);
  f.deletedClock = json::exactInteger(e, "deleted_clock").value_or(0);
  f.manual = json::flag(e, "manual").value_or(false);
  f.manualClock = json::exactInteger(e, "manual_clock").value_or(0);
  return f;
}

RemoteNote remoteNoteFromJson(const Json& e) {
  RemoteNote n;
  n.uid = json::text(e, "uid").value_or("");
  n.body = json::text(e, "body").value_or("");
  n.bodyClock = json::exactInteger(e, "body_clock").value_or(0);
  n.decision = json::flag(e, "decision").value_or(false);
  n.decisionClock = json::exactInteger(e, "decision_clock").value_or(0);
  n.reversed = json::flag(e, "reversed").value_or(false);
  n.reversedClock = json::exactInteger(e, "reversed_clock").value_or(0);
  n.deleted = json::flag(e, "deleted").value_or(false);
  n.deletedClock = json::exactInteger(e, "deleted_clock").value_or(0);
  n.at = json::exactInteger(e, "at").value_or(0);
  n.tz = json::text(e, "tz").value_or("");
  n.line = json::text(e, "line").value_or("");
  n.lineClock = json::exactInteger(e, "line_clock").value_or(0);
  n.done = json::flag(e, "done").value_or(false);
  n.doneClock = json::exactInteger(e, "done_clock").value_or(0);
  return n;
}

}  // namespace tvn
