// Local writes of the mergeable metadata of drafts (pin, rank, archive, trash, folder,
// folder rank) and of folders, each with a raised clock and a queued outbox row.
#include <algorithm>
#include <array>
#include <limits>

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
  return std::max(given, after(stored));
}
std::int64_t raised(std::int64_t given, std::int64_t a, std::int64_t b) {
  return std::max({given, after(a), after(b)});
}

struct FlagField {
  std::string_view name;
  const char* update;
};

// The fields setMeta knows, with the statement of each; column names never come from
// the caller.
constexpr std::array<FlagField, 3> kFlagFields = {{
    {"pinned", "UPDATE docs SET starred = ?, pinned_clock = ? WHERE uid = ?"},
    {"archived", "UPDATE docs SET archived = ?, archived_clock = ? WHERE uid = ?"},
    {"deleted", "UPDATE docs SET deleted_at = ?, deleted_clock = ? WHERE uid = ?"},
}};

constexpr const char* kQueueMeta =
    "INSERT OR REPLACE INTO meta_outbox (uid, field, value, clock) VALUES (?, ?, ?, ?)";

}  // namespace

Store::DocClocks Store::clocks(std::string_view uid) {
  DocClocks c;
  query(
      "SELECT pinned_clock, pin_rank_clock, deleted_clock, archived_clock, folder_clock, "
      "folder_rank_clock FROM docs WHERE uid = ?",
      {uid}, [&](const Row& row) {
        c = {row.integer(0), row.integer(1), row.integer(2),
             row.integer(3), row.integer(4), row.integer(5)};
      });
  return c;
}

bool Store::setMeta(std::string_view uid, std::string_view field, bool value, std::int64_t clock) {
  auto known = std::find_if(kFlagFields.begin(), kFlagFields.end(),
                            [&](const FlagField& f) { return f.name == field; });
  if (known == kFlagFields.end()) {
    diag("sqlite: refused an unknown metadata field");
    return false;
  }
  if (!acceptUid(uid)) return false;
  DocClocks c = clocks(uid);
  bool ok;
  std::int64_t fresh;
  if (field == "pinned") {
    fresh = raised(clock, c.pinned, c.pinRank);
    ok = query(known->update, {value, fresh, uid});
  } else if (field == "archived") {
    fresh = raised(clock, c.archived);
    ok = query(known->update, {value, fresh, uid});
  } else {
    fresh = raised(clock, c.deleted);
    ok = query(known->update, {value ? std::optional<double>(now()) : std::nullopt, fresh, uid});
  }
  return query(kQueueMeta, {uid, field, value, fresh}) && ok;
}

bool Store::writeQueued(const char* update, const char* queue, std::string_view uid,
                        const Arg& value, std::int64_t fresh) {
  bool ok = query(update, {value, fresh, uid});
  return query(queue, {uid, value, fresh}) && ok;
}

bool Store::setRank(std::string_view uid, std::int64_t rank, std::int64_t clock) {
  if (!acceptUid(uid)) return false;
  DocClocks c = clocks(uid);
  return writeQueued(
      "UPDATE docs SET pin_rank = ?, pin_rank_clock = ? WHERE uid = ?",
      "INSERT OR REPLACE INTO meta_outbox (uid, field, value, clock) VALUES (?, 'pin_rank', ?, ?)",
      uid, rank, raised(clock, c.pinned, c.pinRank));
}

bool Store::setFolder(std::string_view uid, std::optional<std::string_view> folder,
                      std::int64_t clock) {
  if (!acceptUid(uid)) return false;
  DocClocks c = clocks(uid);
  return writeQueued("UPDATE docs SET folder = ?, folder_clock = ? WHERE uid = ?",
                     "INSERT OR REPLACE INTO meta_outbox (uid, field, value, text, clock) VALUES "
                     "(?, 'folder', 0, ?, ?)",
                     uid, folder, raised(clock, c.folder, c.folderRank));
}

bool Store::setFolderRank(std::string_view uid, std::int64_t rank, std::int64_t clock) {
  if (!acceptUid(uid)) return false;
  DocClocks c = clocks(uid);
  return writeQueued("UPDATE docs SET folder_rank = ?, folder_rank_clock = ? WHERE uid = ?",
                     "INSERT OR REPLACE INTO meta_outbox (uid, field, value, clock) VALUES (?, "
                     "'folder_rank', ?, ?)",
                     uid, rank, raised(clock, c.folder, c.folderRank));
}

bool Store::writeFolder(std::string_view uid, std::optional<std::string_view> name,
                        std::optional<std::int64_t> sortKey, std::optional<bool> deleted,
                        std::optional<bool> manual, std::int64_t clock) {
  if (!acceptUid(uid)) return false;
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
