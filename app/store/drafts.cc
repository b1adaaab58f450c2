// Draft rows apart from their mergeable metadata: the lists, one draft's record for the
// editor, the editor's document state (saves, unsent updates, bases), creating, deleting
// and purging drafts, the key-value table and usage figures.
#include <system_error>

#include "store/base64.h"
#include "store/sql.h"
#include "store/store.h"
#include "store/text.h"

namespace tvn {
namespace {

constexpr const char* kRowSql = "SELECT " TVN_DOC_COLUMNS " FROM docs WHERE uid = ?";

// A uid that already has a row is overwritten but keeps its created_at, which the update part
// leaves out. Clearing state_checked makes the row count as unchecked again after its content
// changed.
constexpr const char* kCreateSql =
    "INSERT INTO docs (uid, title, content_json, plain, excerpt, words, lang, created_at, "
    "updated_at)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(uid) DO UPDATE SET title = excluded.title, content_json = excluded.content_json,\n"
    "  plain = excluded.plain, excerpt = excluded.excerpt, words = excluded.words, lang = "
    "excluded.lang,\n"
    "  updated_at = excluded.updated_at, state_checked = 0";

constexpr const char* kSetKvSql = "INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)";

// The key must match the one recoverAsNew writes when it moves a draft to a new uid; record looks
// it up and recoveredDone deletes it.
std::string recoveredKey(std::string_view uid) {
  std::string key = "recovered:";
  key.append(uid);
  return key;
}

// A file that is missing or cannot be measured counts as 0 instead of throwing; the -wal and -shm
// files need not exist.
std::int64_t fileSize(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

std::vector<DocRow> Store::list() {
  std::vector<DocRow> rows;
  // Leaves room for an eighth more rows than the last list had, so modest growth needs no
  // reallocation: after 800 rows it reserves 900.
  rows.reserve(listed_ + listed_ / 8);
  query(sql::kList, {}, [&](const Row& row) { rows.push_back(readRow(row)); });
  listed_ = rows.size();
  return rows;
}

// Newest first. The uid breaks ties, so two different drafts saved at the same time still have one
// fixed order.
bool Store::listedBefore(const DocRow& a, const DocRow& b) {
  if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
  return a.uid < b.uid;
}

std::vector<FolderRow> Store::folders() {
  std::vector<FolderRow> rows;
  query("SELECT uid, name, sort_key, manual FROM folders WHERE deleted = 0 ORDER BY sort_key, uid",
        {}, [&](const Row& row) {
          rows.push_back({row.text(0), row.text(1), row.integer(2), row.flag(3)});
        });
  return rows;
}

// Does not filter on deleted_at, so a draft in the trash is found too; applyGone relies on this
// row to name a draft it recovers.
std::optional<DocRow> Store::rowFor(std::string_view uid) {
  std::optional<DocRow> found;
  query(kRowSql, {uid}, [&](const Row& row) { found = readRow(row); });
  return found;
}

std::optional<DraftRecord> Store::record(std::string_view uid) {
  std::optional<DraftRecord> found;
  query(sql::kRecord, {uid}, [&](const Row& row) {
    DraftRecord r;
    // The selected uid may be NULL; the record then carries the uid that was asked for.
    r.uid = row.isNull(0) ? std::string(uid) : row.text(0);
    r.title = row.text(1);
    Bytes state = row.bytes(2);
    // With no stored state yState keeps its default rather than being set to an encoding of zero
    // bytes.
    if (!state.empty()) r.yState = base64Encode(state);
    r.ySeq = row.integer(3);
    r.snapSeq = row.integer(4);
    r.json = row.optText(5);
    r.onServer = row.flag(6);
    r.remoteSeq = row.integer(7);
    r.createdAt = row.real(8);
    r.updatedAt = row.real(9);
    found = std::move(r);
  });
  // Must come before the next query, whose reader writes through `found`. There the key's presence
  // alone marks the draft as recovered; its value is not read.
  if (!found) return found;
  query(sql::kKv, {recoveredKey(uid)}, [&](const Row&) { found->recovered = true; });
  return found;
}

bool Store::saveDoc(std::string_view uid, std::string_view title, ByteView state, std::int64_t ySeq,
                    std::int64_t snapSeq, std::string_view plain, std::int64_t words,
                    std::optional<std::string_view> lang, bool current) {
  if (!acceptUid(uid)) return false;
  std::string cut = excerpt(plain);
  double t = now();
  return query(sql::kSaveDoc,
               {uid, title, state, ySeq, snapSeq, plain, cut, words, lang, t, t, current});
}

// True means the statement ran, not that a draft had this uid: an UPDATE that matches no row also
// succeeds.
bool Store::markOnServer(std::string_view uid) {
  return query("UPDATE docs SET on_server = 1 WHERE uid = ?", {uid});
}

bool Store::addPending(std::string_view uid, std::string_view client, std::int64_t cs,
                       ByteView data) {
  if (!acceptUid(uid)) return false;
  return query("INSERT OR REPLACE INTO pending (uid, client, cs, data) VALUES (?, ?, ?, ?)",
               {uid, client, cs, data});
}

// Acknowledges everything up to and including `upTo`: with updates 5, 6, 7 and 8 waiting, 7 leaves
// just 8. Other clients' updates stay, since each client has its own numbering.
bool Store::pendingAck(std::string_view uid, std::string_view client, std::int64_t upTo) {
  return query("DELETE FROM pending WHERE uid = ? AND client = ? AND cs <= ?", {uid, client, upTo});
}

// Removes exactly one update, unlike pendingAck, and leaves lower numbers waiting.
bool Store::pendingClear(std::string_view uid, std::string_view client, std::int64_t cs) {
  return query("DELETE FROM pending WHERE uid = ? AND client = ? AND cs = ?", {uid, client, cs});
}

// Sorted so that each client's updates come together in rising `cs` order; the bytes are handed
// over as Base64 text.
std::vector<PendingUpdate> Store::pendingList(std::string_view uid) {
  std::vector<PendingUpdate> out;
  query("SELECT client, cs, data FROM pending WHERE uid = ? ORDER BY client, cs", {uid},
        [&](const Row& row) {
          out.push_back({row.text(0), row.integer(1), base64Encode(row.bytes(2))});
        });
  return out;
}

// Counts drafts, not updates: three updates waiting for one draft add 1. Updates whose draft is in
// the trash or has no row add nothing.
std::int64_t Store::pendingCount() {
  std::int64_t n = 0;
  query(
      // Driven from the (usually empty) pending table, not from every draft.
      "SELECT COUNT(*) FROM (SELECT DISTINCT uid FROM pending) p WHERE EXISTS "
      "(SELECT 1 FROM docs d WHERE d.uid = p.uid AND d.deleted_at IS NULL)",
      {}, [&](const Row& row) { n = row.integer(0); });
  return n;
}

bool Store::setBase(std::string_view uid, std::string_view client, std::optional<ByteView> data,
                    std::int64_t seq, std::string_view except) {
  // No data means remove the base. This comes before the uid check, so a removal is never refused
  // for the form of its uid.
  if (!data) return query("DELETE FROM bases WHERE uid = ? AND client = ?", {uid, client});
  if (!acceptUid(uid)) return false;
  return query(
      "INSERT OR REPLACE INTO bases (uid, client, data, seq, earlier) VALUES (?, ?, ?, ?, ?)",
      {uid, client, *data, seq, except});
}

std::vector<DocBase> Store::baseList(std::string_view uid) {
  std::vector<DocBase> out;
  query("SELECT client, data, seq, earlier FROM bases WHERE uid = ?", {uid}, [&](const Row& row) {
    out.push_back({row.text(0), base64Encode(row.bytes(1)), row.integer(2), row.text(3)});
  });
  return out;
}

bool Store::recoveredDone(std::string_view uid) {
  return query("DELETE FROM kv WHERE key = ?", {recoveredKey(uid)});
}

bool Store::createDoc(std::string_view uid, std::string_view title, std::string_view json,
                      std::string_view plain, std::int64_t words,
                      std::optional<std::string_view> lang) {
  if (!acceptUid(uid)) return false;
  std::string cut = excerpt(plain);
  // One clock reading serves both times, so a new draft starts with created_at equal to
  // updated_at.
  double t = now();
  return query(kCreateSql, {uid, title, json, plain, cut, words, lang, t, t});
}

bool Store::deleteDoc(std::string_view uid) {
  bool ok = query("DELETE FROM docs WHERE uid = ?", {uid});
  return dropSyncState(uid) && ok;
}

// Each query stands to the left of `&& ok`, so a failed delete does not short-circuit the later
// ones, yet still makes the result false. recoverAsNew also calls this for the old uid once the
// draft has moved to its new one.
bool Store::dropSyncState(std::string_view uid) {
  bool ok = query("DELETE FROM pending WHERE uid = ?", {uid});
  ok = query("DELETE FROM bases WHERE uid = ?", {uid}) && ok;
  ok = query("DELETE FROM meta_outbox WHERE uid = ?", {uid}) && ok;
  return ok;
}

bool Store::purgeTrash(double olderThan) {
  // Both values are in seconds: at time 1000000 an `olderThan` of 86400 gives the limit 913600.
  double limit = now() - olderThan;
  // The uids are gathered first and deleted after the query ends, so no rows are removed from docs
  // while it is still being read.
  std::vector<std::string> uids;
  bool ok =
      query(sql::kTrashedBefore, {limit}, [&](const Row& row) { uids.push_back(row.text(0)); });
  // One failed delete does not keep the others in the trash.
  for (const auto& uid : uids) ok = deleteDoc(uid) && ok;
  return ok;
}

// None means the key is absent; a key stored with empty text gives an empty string.
std::optional<std::string> Store::kv(std::string_view key) {
  std::optional<std::string> value;
  query(sql::kKv, {key}, [&](const Row& row) { value = row.text(0); });
  return value;
}

bool Store::setKv(std::string_view key, std::string_view value) {
  return query(kSetKvSql, {key, value});
}

Store::Usage Store::usage() {
  Usage u;
  query("SELECT COUNT(*) FROM docs WHERE deleted_at IS NULL", {},
        [&](const Row& row) { u.count = row.integer(0); });
  std::string path = url_.string();
  // Recent commits can sit in the write-ahead log until a checkpoint, so the main file alone would
  // understate the size. The bytes cover the whole database, trashed drafts included, although the
  // count above leaves those out.
  u.bytes = fileSize(path) + fileSize(path + "-wal") + fileSize(path + "-shm");
  return u;
}

}  // namespace tvn
