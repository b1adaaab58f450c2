// Local writes of the mergeable metadata of drafts (pin, rank, archive, trash, folder,
// folder rank) and of folders, each with a raised clock and a queued outbox row.
#include <algorithm>
#include <array>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/diag.h"
#include "store/store.h"

namespace tvn {
namespace {

// The clock after `stored`; a clock at the very top stays there rather than wrap.
std::int64_t after(std::int64_t stored) {
  return stored == std::numeric_limits<std::int64_t>::max() ? stored : stored + 1;
}

// A local write wins over whatever the store holds, even with an older given clock.
std::int64_t raised(std::int64_t given, std::int64_t stored) {
  // With 5 given and 9 stored the result is 10; with 20 given it is 20. Only when the stored clock
  // is already at the maximum does the result equal it instead of exceeding it.
  return std::max(given, after(stored));
}
// For fields whose clocks move together: the result passes both stored clocks, whichever of the
// two is about to be written.
std::int64_t raised(std::int64_t given, std::int64_t a, std::int64_t b) {
  return std::max({given, after(a), after(b)});
}

// The statements bind differently. `update` takes value, clock, uid in that order; `updateMany`
// takes the value as ?1, the given clock as ?2 and the JSON array as ?3; `queueMany` takes field,
// value, given clock and array as ?1 to ?4.
struct FlagField {
  std::string_view name;
  const char* update;
  const char* updateMany;  // the same for the uids of a JSON array, the clock raised per row
  const char* queueMany;   // the outbox rows of those uids, with their new clocks
};

// SQL's form of `after` and of `raised` over a row's stored clock.
#define TVN_AFTER(c) "(CASE WHEN " c " = 9223372036854775807 THEN " c " ELSE " c " + 1 END)"
#define TVN_IN_LIST " WHERE uid IN (SELECT value FROM json_each(?3))"
// The clock is read back from docs, so this has to run after the matching `updateMany`. The LEFT
// JOIN keeps a uid that has no docs row: its clock is then NULL, and the given clock, but at least
// 1, is queued instead.
#define TVN_QUEUE_MANY(c)                                                                  \
  "INSERT OR REPLACE INTO meta_outbox (uid, field, value, clock) SELECT j.value, ?1, ?2, " \
  "COALESCE(d." c ", MAX(?3, 1)) FROM json_each(?4) AS j LEFT JOIN docs AS d ON d.uid = j.value"

// The fields setMeta knows, with the statement of each; column names never come from
// the caller.
constexpr std::array<FlagField, 3> kFlagFields = {{
    {"pinned", "UPDATE docs SET starred = ?, pinned_clock = ? WHERE uid = ?",
     "UPDATE docs SET starred = ?1, pinned_clock = MAX(?2, " TVN_AFTER(
         "pinned_clock") ", " TVN_AFTER("pin_rank_clock") ")" TVN_IN_LIST,
     TVN_QUEUE_MANY("pinned_clock")},
    {"archived", "UPDATE docs SET archived = ?, archived_clock = ? WHERE uid = ?",
     "UPDATE docs SET archived = ?1, archived_clock = MAX(?2, " TVN_AFTER(
         "archived_clock") ")" TVN_IN_LIST,
     TVN_QUEUE_MANY("archived_clock")},
    {"deleted", "UPDATE docs SET deleted_at = ?, deleted_clock = ? WHERE uid = ?",
     "UPDATE docs SET deleted_at = ?1, deleted_clock = MAX(?2, " TVN_AFTER(
         "deleted_clock") ")" TVN_IN_LIST,
     TVN_QUEUE_MANY("deleted_clock")},
}};

#undef TVN_AFTER
#undef TVN_IN_LIST
#undef TVN_QUEUE_MANY

// The returned pointer leads into the constant table, so it stays valid and nobody frees it; an
// unknown name gives null.
const FlagField* flagField(std::string_view name) {
  auto known = std::find_if(kFlagFields.begin(), kFlagFields.end(),
                            [&](const FlagField& f) { return f.name == name; });
  if (known != kFlagFields.end()) return &*known;
  diag("sqlite: refused an unknown metadata field");
  return nullptr;
}

constexpr const char* kQueueMeta =
    "INSERT OR REPLACE INTO meta_outbox (uid, field, value, clock) VALUES (?, ?, ?, ?)";

}  // namespace

Store::DocClocks Store::clocks(std::string_view uid) {
  DocClocks c;
  query(
      "SELECT pinned_clock, pin_rank_clock, deleted_clock, archived_clock, folder_clock, "
      "folder_rank_clock FROM docs WHERE uid = ?",
      {uid}, [&](const Row& row) {
        // Filled by position: the order of the selected columns must match the order of the
        // members of DocClocks. Without a row for the uid this never runs and `c` keeps its
        // initial values.
        c = {row.integer(0), row.integer(1), row.integer(2),
             row.integer(3), row.integer(4), row.integer(5)};
      });
  return c;
}

// Writes the docs row and the outbox row with the same fresh clock, so the queued change and the
// local state agree on when it was made.
bool Store::setMeta(std::string_view uid, std::string_view field, bool value, std::int64_t clock) {
  const FlagField* known = flagField(field);
  if (!known || !acceptUid(uid)) return false;
  DocClocks c = clocks(uid);
  bool ok;
  std::int64_t fresh;
  if (field == "pinned") {
    // Pinning also passes the clock of the pin's rank: with 3 given, 7 for the pin and 9 for the
    // rank, the new clock is 10.
    fresh = raised(clock, c.pinned, c.pinRank);
    ok = query(known->update, {value, fresh, uid});
  } else if (field == "archived") {
    fresh = raised(clock, c.archived);
    ok = query(known->update, {value, fresh, uid});
  } else {
    fresh = raised(clock, c.deleted);
    // Only "deleted" is left here, since flagField has turned away names outside the table. The
    // docs row stores the time of deletion, or NULL to restore, while the outbox row below carries
    // the plain flag.
    ok = query(known->update, {value ? std::optional<double>(now()) : std::nullopt, fresh, uid});
  }
  return query(kQueueMeta, {uid, field, value, fresh}) && ok;
}

bool Store::setMetaMany(const std::vector<std::string>& uids, std::string_view field, bool value,
                        std::int64_t clock) {
  const FlagField* known = flagField(field);
  // Every uid is checked before the first write, so a single refused uid refuses the whole batch.
  if (!known || !std::all_of(uids.begin(), uids.end(), acceptUid)) return false;
  if (uids.empty()) return true;
  std::string list;
  try {
    // dump() throws on text that is not valid UTF-8. The fallback stops at the first uid that
    // fails and leaves the later ones unwritten.
    list = nlohmann::json(uids).dump();
  } catch (const nlohmann::json::exception&) {
    // A uid that is not UTF-8 cannot go into a JSON array: each is written on its own.
    return std::all_of(uids.begin(), uids.end(),
                       [&](const std::string& uid) { return setMeta(uid, field, value, clock); });
  }
  bool ok;
  if (field == "deleted")
    ok = query(known->updateMany,
               {value ? std::optional<double>(now()) : std::nullopt, clock, list});
  else
    ok = query(known->updateMany, {value, clock, list});
  // Runs second because it picks up the clocks the update has just set. With 5 given and archived
  // clocks of 3 and 8, the rows get 5 and 9, and the same two numbers are queued.
  return query(known->queueMany, {field, value, clock, list}) && ok;
}

// The two statements bind in different orders: `update` takes value, clock, uid, and `queue` takes
// uid, value, clock. The caller passes a clock that is already raised.
bool Store::writeQueued(const char* update, const char* queue, std::string_view uid,
                        const Arg& value, std::int64_t fresh) {
  bool ok = query(update, {value, fresh, uid});
  // The query stands before `ok` so that the change is queued even if the update failed; the
  // result is true only if both succeeded.
  return query(queue, {uid, value, fresh}) && ok;
}

bool Store::setRank(std::string_view uid, std::int64_t rank, std::int64_t clock) {
  if (!acceptUid(uid)) return false;
  DocClocks c = clocks(uid);
  // The rank's clock passes the pin's clock too, the mirror of what setMeta does for "pinned", so
  // whichever of the two is written later has the higher clock.
  return writeQueued(
      "UPDATE docs SET pin_rank = ?, pin_rank_clock = ? WHERE uid = ?",
      "INSERT OR REPLACE INTO meta_outbox (uid, field, value, clock) VALUES (?, 'pin_rank', ?, ?)",
      uid, rank, raised(clock, c.pinned, c.pinRank));
}

bool Store::setFolder(std::string_view uid, std::optional<std::string_view> folder,
                      std::int64_t clock) {
  if (!acceptUid(uid)) return false;
  DocClocks c = clocks(uid);
  // The folder travels in the outbox's text column and the number beside it is a fixed 0. Its
  // clock also passes that of the folder rank.
  return writeQueued("UPDATE docs SET folder = ?, folder_clock = ? WHERE uid = ?",
                     "INSERT OR REPLACE INTO meta_outbox (uid, field, value, text, clock) VALUES "
                     "(?, 'folder', 0, ?, ?)",
                     uid, folder, raised(clock, c.folder, c.folderRank));
}

bool Store::setFolderRank(std::string_view uid, std::int64_t rank, std::int64_t clock) {
  if (!acceptUid(uid)) return false;
  DocClocks c = clocks(uid);
  // Shares its pair of clocks with setFolder: with 2 given, 4 for the folder and 6 for the rank,
  // the new clock is 7.
  return writeQueued("UPDATE docs SET folder_rank = ?, folder_rank_clock = ? WHERE uid = ?",
                     "INSERT OR REPLACE INTO meta_outbox (uid, field, value, clock) VALUES (?, "
                     "'folder_rank', ?, ?)",
                     uid, rank, raised(clock, c.folder, c.folderRank));
}

bool Store::writeFolder(std::string_view uid, std::optional<std::string_view> name,
                        std::optional<std::int64_t> sortKey, std::optional<bool> deleted,
                        std::optional<bool> manual, std::int64_t clock) {
  if (!acceptUid(uid)) return false;
  // Makes sure there is a row for the updates below to change; a folder that already exists keeps
  // its values.
  bool ok = query("INSERT OR IGNORE INTO folders (uid) VALUES (?)", {uid});
  std::int64_t nameClock = 0, sortClock = 0, deletedClock = 0, manualClock = 0;
  query("SELECT name_clock, sort_clock, deleted_clock, manual_clock FROM folders WHERE uid = ?",
        {uid}, [&](const Row& row) {
          nameClock = row.integer(0);
          sortClock = row.integer(1);
          deletedClock = row.integer(2);
          manualClock = row.integer(3);
        });
  // Each given field: the value with its raised clock, then its queued change.
  auto write = [&](const char* update, const char* queue, const Arg& value, std::int64_t stored) {
    // Each field is raised against its own clock alone, unlike the paired clocks of drafts. The
    // write comes before `ok`, so one failed field does not keep the later ones from being tried.
    ok = writeQueued(update, queue, uid, value, raised(clock, stored)) && ok;
  };
  if (name) {
    write(
        "UPDATE folders SET name = ?, name_clock = ? WHERE uid = ?",
        "INSERT OR REPLACE INTO folder_outbox (uid, field, value, text, clock) VALUES (?, 'name', "
        "0, ?, ?)",
        *name, nameClock);
  }
  if (sortKey) {
    write(
        "UPDATE folders SET sort_key = ?, sort_clock = ? WHERE uid = ?",
        "INSERT OR REPLACE INTO folder_outbox (uid, field, value, clock) VALUES (?, 'sort_key', ?, "
        "?)",
        *sortKey, sortClock);
  }
  // Tests whether the field was given, not its value: a given false is written and queued as well,
  // which brings a deleted folder back.
  if (deleted) {
    write(
        "UPDATE folders SET deleted = ?, deleted_clock = ? WHERE uid = ?",
        "INSERT OR REPLACE INTO folder_outbox (uid, field, value, clock) VALUES (?, 'deleted', ?, "
        "?)",
        *deleted, deletedClock);
  }
  if (manual) {
    write("UPDATE folders SET manual = ?, manual_clock = ? WHERE uid = ?",
          "INSERT OR REPLACE INTO folder_outbox (uid, field, value, clock) VALUES (?, 'manual', ?, "
          "?)",
          *manual, manualClock);
  }
  return ok;
}

}  // namespace tvn
