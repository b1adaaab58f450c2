// Merging the service's drafts, deletions, folders and notes into the store, field by
// field with the higher clock winning, and keeping a deleted draft that has unsent edits.
#include <cctype>
#include <cmath>

#include "base/diag.h"
#include "store/sql.h"
#include "store/store.h"

namespace tvn {
namespace {

constexpr const char* kInTrash = "SELECT 1 FROM docs WHERE uid = ? AND deleted_at IS NOT NULL";

// The queued changes that carry a recovered draft's metadata to the service under its new
// uid; fields never set (clock 0) have nothing to say.
constexpr const char* kRequeue[] = {
    "INSERT OR REPLACE INTO meta_outbox (uid, field, value, text, clock) SELECT uid, 'pinned', "
    "starred != 0, NULL, pinned_clock FROM docs WHERE uid = ? AND pinned_clock > 0",
    "INSERT OR REPLACE INTO meta_outbox (uid, field, value, text, clock) SELECT uid, 'pin_rank', "
    "pin_rank, NULL, pin_rank_clock FROM docs WHERE uid = ? AND pin_rank_clock > 0",
    "INSERT OR REPLACE INTO meta_outbox (uid, field, value, text, clock) SELECT uid, 'archived', "
    "archived != 0, NULL, archived_clock FROM docs WHERE uid = ? AND archived_clock > 0",
    "INSERT OR REPLACE INTO meta_outbox (uid, field, value, text, clock) SELECT uid, 'folder', 0, "
    "folder, folder_clock FROM docs WHERE uid = ? AND folder_clock > 0",
    "INSERT OR REPLACE INTO meta_outbox (uid, field, value, text, clock) SELECT uid, "
    "'folder_rank', folder_rank, NULL, folder_rank_clock FROM docs WHERE uid = ? AND "
    "folder_rank_clock > 0",
};

// Digits of a fixed width at `at`, or -1.
int digits(std::string_view s, size_t at, size_t width) {
  if (at + width > s.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + width; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool leapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// How far ahead of this machine's clock a time from the service is still believed (clocks of
// machines drift by minutes, not days). A later one, from a wrong clock elsewhere or a stray
// value, would sit above every draft or note for good, since merges keep the later time: it
// is read as the time of the merge instead.
constexpr double kAheadSeconds = 24 * 3600;
// Nothing here was written before 2000-01-01T00:00:00Z; an earlier time (a negative number,
// the lowest integer, a clock reset to 1970) is as stray as one far ahead and read the same.
constexpr double kEarliestSeconds = 946684800;

bool believed(double seconds, double mergedAt) {
  return seconds >= kEarliestSeconds && seconds <= mergedAt + kAheadSeconds;
}

double believable(double seconds, double mergedAt) {
  return believed(seconds, mergedAt) ? seconds : mergedAt;
}

}  // namespace

bool Store::acceptRemoteUid(std::string_view uid) {
  if (isUid(uid)) return true;
  diag("sqlite: skipped a remote entry with a malformed uid");
  return false;
}

std::optional<double> Store::date(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  // yyyy-MM-ddTHH:mm:ss then Z or ±HH:mm; nothing more, nothing less.
  if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') {
    return std::nullopt;
  }
  int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int monthDays = kMonthDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0);
  if (day > monthDays) return std::nullopt;
  int offset = 0;  // seconds east of UTC
  std::string_view zone = s.substr(19);
  if (zone == "Z") {
    offset = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    int oh = digits(zone, 1, 2), om = digits(zone, 4, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
    offset = (oh * 3600 + om * 60) * (zone[0] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offset);
}

Store::MergeResult Store::applyRemote(const RemoteDoc& doc) {
  MergeResult result;
  if (!acceptRemoteUid(doc.uid)) return result;
  // Only an entry that is not deleted can bring a draft out of the trash.
  bool wasTrashed = false;
  result.ok = doc.deleted || query(kInTrash, {doc.uid}, [&](const Row&) { wasTrashed = true; });
  const double mergedAt = now();
  double updatedAt = believable(date(doc.updatedAt).value_or(mergedAt), mergedAt);
  double createdAt = believable(date(doc.createdAt).value_or(updatedAt), mergedAt);
  std::optional<double> deletedAt;
  if (doc.deleted) deletedAt = updatedAt;
  // A folder reference of another form is not taken (clock 0 never wins): the draft stays
  // where it is filed here, and the rest of the entry merges.
  const bool folderOk = !doc.folder || doc.folder->empty() || isUid(*doc.folder);
  if (!folderOk) diag("sqlite: skipped a remote folder reference with a malformed uid");
  const std::int64_t folderClock = folderOk ? doc.folderClock : 0;
  bool trashedNow = wasTrashed;
  result.ok = query(sql::kApplyRemoteDoc,
                    {doc.uid, doc.title, doc.words, createdAt, updatedAt, doc.ySeq, doc.pinned,
                     doc.pinnedClock, deletedAt, doc.deletedClock, doc.pinRank, doc.pinRankClock,
                     doc.archived, doc.archivedClock, doc.folder, folderClock, doc.folderRank,
                     doc.folderRankClock},
                    [&](const Row& row) { trashedNow = row.integer(0) != 0; }) &&
              result.ok;
  result.restored = result.ok && wasTrashed && !trashedNow;
  return result;
}

Store::GoneResult Store::applyGone(
    std::string_view uid, const std::function<std::string(const std::string&)>& recoveredTitle) {
  GoneResult result;
  if (!acceptRemoteUid(uid)) return result;
  bool hasPending = false;
  result.ok = query("SELECT 1 FROM pending WHERE uid = ? LIMIT 1", {uid},
                    [&](const Row&) { hasPending = true; });
  if (!result.ok) return result;  // unknown whether edits would be lost: keep everything
  if (hasPending) {
    if (auto row = rowFor(uid)) {
      std::string old = row->title.empty() ? row->firstSentence() : row->title;
      result.newUid = recoverAsNew(uid, recoveredTitle(old));
      result.ok = result.newUid.has_value();
      return result;
    }
  }
  result.ok = query("DELETE FROM docs WHERE uid = ?", {uid});
  if (!hasPending) result.ok = dropSyncState(uid) && result.ok;
  return result;
}

std::optional<std::string> Store::recoverAsNew(std::string_view uid, std::string_view title) {
  std::string fresh = newUid();
  bool ok = query(
      "UPDATE docs SET uid = ?, title = ?, on_server = 0, y_seq = 0, snap_seq = 0, remote_seq = 0, "
      "state_checked = 0, deleted_at = NULL WHERE uid = ?",
      {fresh, title, uid});
  if (!ok) return std::nullopt;  // the draft still stands under its old uid
  ok = dropSyncState(uid);
  ok = setKv("recovered:" + fresh, title) && ok;
  // The system search index must drop the old uid's entry; the new one is queued by the
  // update's trigger.
  ok = spotRequeue(uid) && ok;
  for (const char* requeue : kRequeue) ok = query(requeue, {fresh}) && ok;
  if (!ok) diag("sqlite: a recovered draft's bookkeeping is incomplete");
  return fresh;
}

Store::PageWrite::PageWrite(Store& store)
    : store_(&store), life_(store.life_), began_(store.db_.holdWrite()) {}

Store::PageWrite::~PageWrite() {
  if (began_ && !life_.expired()) store_->db_.dropHeld();
}

bool Store::PageWrite::open() const {
  return began_ && !life_.expired() && store_->db_.writeHeld();
}

bool Store::PageWrite::commit(std::optional<std::string_view> cursor) {
  const bool stored = step([&] {
    return !cursor || store_->kv("cursor") == *cursor || store_->setKv("cursor", *cursor);
  });
  if (!stored || !store_->db_.commitHeld()) {
    if (open()) store_->db_.dropHeld();
    return false;
  }
  began_ = false;
  return true;
}

bool Store::applyRemoteFolder(const RemoteFolder& f) {
  if (!acceptRemoteUid(f.uid)) return true;
  return query(sql::kApplyRemoteFolder, {f.uid, f.name, f.nameClock, f.sortKey, f.sortClock,
                                         f.deleted, f.deletedClock, f.manual, f.manualClock});
}

bool Store::applyRemoteNote(const RemoteNote& n) {
  if (!acceptRemoteUid(n.uid)) return true;
  const double mergedAt = now();
  // 0 is the default of an entry without a time, which a later entry may still fill in.
  const std::int64_t at = n.at == 0 || believed(static_cast<double>(n.at) / 1000, mergedAt)
                              ? n.at
                              : std::llround(mergedAt * 1000);
  bool ok = query(sql::kApplyRemoteNote, {n.uid, n.body, n.bodyClock, n.decision, n.decisionClock,
                                          n.reversed, n.reversedClock, n.deleted, n.deletedClock,
                                          at, n.tz, n.line, n.lineClock, n.done, n.doneClock});
  return query("UPDATE notes SET body = '' WHERE uid = ? AND deleted = 1", {n.uid}) && ok;
}

}  // namespace tvn
