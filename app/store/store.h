// app/store: the local SQLite store and the desktop-search queue; needs no display.
//
// The local store: one SQLite database file per account (or for signed-out use) with every
// query the application runs on it. Main thread only; no operation throws after opening.
// Failures are logged through diag() and reported as false, none or an empty list.
// Choosing the file (data folder, account key) is the model's business, not the store's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/checkpoint.h"
#include "store/connection.h"
#include "store/outbox.h"
#include "store/remote.h"
#include "store/rows.h"
#include "store/statement.h"
#include "store/store_error.h"

namespace tvn {

class Store {
 public:
  // A live draft to put into the system search index, with its plain text.
  struct SpotDoc {
    DocRow row;
    std::string plain;
    bool operator==(const SpotDoc&) const = default;
  };
  struct Usage {
    std::int64_t count = 0;  // live drafts
    std::int64_t bytes = 0;  // the database file with its -wal and -shm files
    bool operator==(const Usage&) const = default;
  };
  struct SpotQueued {
    std::int64_t seq = 0;
    std::string uid;
    bool operator==(const SpotQueued&) const = default;
  };

  // Opens or creates the file and brings its schema to the current version. A folder the
  // store creates gets mode 0700 and a new file 0600: drafts are private.
  // Throws StoreError (kind open) when the folder cannot be made, or the file cannot be
  // opened, its schema read, or a write begun in it; such a file is left as it was.
  explicit Store(std::filesystem::path file);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& url() const { return url_; }

  // Where the file's contents stand: it moves with every write through this store and with
  // every commit of another connection (another store, another process). Two equal versions
  // mean that everything read from the file in between reads the same again.
  struct Version {
    std::uint64_t store = 0;      // this store among all opened in the process
    std::int64_t ownChanges = 0;  // rows written through this store
    std::int64_t others = 0;      // SQLite's count of other connections' commits
    std::uint64_t touches = 0;    // rows of the file's own tables this store wrote
    std::uint64_t failures = 0;   // statements that failed on this store
    bool operator==(const Version&) const = default;
  };
  // None when it cannot be read; then nothing may be taken as unchanged.
  std::optional<Version> version();

  // What this store wrote since `since`, one of its versions: the drafts written, read again
  // as `list` reads them, and whether any folder or note was written.
  struct Changes {
    std::vector<DocRow> docs;
    bool folders = false;
    bool notes = false;
  };
  // None when only a whole read can tell: another connection committed, a statement failed
  // (a caller may have counted on it), a draft was deleted, many drafts were written, or
  // `since` is not this store's.
  std::optional<Changes> changesSince(const Version& since);

  // A new uid: 12 characters drawn uniformly from the 56 unambiguous letters and digits.
  static std::string newUid();
  // The plain text on one line (line breaks collapsed to single spaces), at most 180
  // characters.
  static std::string excerpt(std::string_view plain);

  // --- Drafts and folders as listed ---
  std::vector<DocRow> list();  // all drafts, newest change first (then uid, rising)
  // The order of `list`.
  static bool listedBefore(const DocRow& a, const DocRow& b);
  std::vector<FolderRow> folders();
  std::optional<DocRow> rowFor(std::string_view uid);
  std::optional<DraftRecord> record(std::string_view uid);

  // --- The editor's document state ---
  // Upserts the draft's row; `current` says the draft is open in the editor, whose edits
  // (a state, title or text unlike the stored one) stamp its last-edited time and so move it
  // to the top of the list. False when the uid is empty or a statement failed.
  bool saveDoc(std::string_view uid, std::string_view title, ByteView state, std::int64_t ySeq,
               std::int64_t snapSeq, std::string_view plain, std::int64_t words,
               std::optional<std::string_view> lang, bool current);
  bool markOnServer(std::string_view uid);
  bool addPending(std::string_view uid, std::string_view client, std::int64_t cs, ByteView data);
  bool pendingAck(std::string_view uid, std::string_view client, std::int64_t upTo);
  bool pendingClear(std::string_view uid, std::string_view client, std::int64_t cs);
  std::vector<PendingUpdate> pendingList(std::string_view uid);
  // Live drafts with at least one unsent update.
  std::int64_t pendingCount();
  // Without data the client's base is deleted.
  bool setBase(std::string_view uid, std::string_view client, std::optional<ByteView> data,
               std::int64_t seq, std::string_view except);
  std::vector<DocBase> baseList(std::string_view uid);
  bool recoveredDone(std::string_view uid);

  // --- Creating and deleting drafts ---
  bool createDoc(std::string_view uid, std::string_view title, std::string_view json,
                 std::string_view plain, std::int64_t words, std::optional<std::string_view> lang);
  bool deleteDoc(std::string_view uid);
  // Deletes drafts that went to the trash more than `olderThan` seconds ago.
  bool purgeTrash(double olderThan);

  // --- Small named values ---
  std::optional<std::string> kv(std::string_view key);
  bool setKv(std::string_view key, std::string_view value);

  // --- Mergeable metadata of drafts and folders (each write also queues its change) ---
  // `clock` is a fresh model clock; a local write always wins, so each field's new clock is
  // raised above what the store holds (above both clocks of the pin and folder pairs).
  // `field` is "pinned", "archived" or "deleted"; any other name is refused.
  bool setMeta(std::string_view uid, std::string_view field, bool value, std::int64_t clock);
  // setMeta for each of the uids, in two statements; meant inside a group.
  bool setMetaMany(const std::vector<std::string>& uids, std::string_view field, bool value,
                   std::int64_t clock);
  bool setRank(std::string_view uid, std::int64_t rank, std::int64_t clock);
  bool setFolder(std::string_view uid, std::optional<std::string_view> folder, std::int64_t clock);
  bool setFolderRank(std::string_view uid, std::int64_t rank, std::int64_t clock);
  // Creates the folder when missing; absent values are left alone.
  bool writeFolder(std::string_view uid, std::optional<std::string_view> name,
                   std::optional<std::int64_t> sortKey, std::optional<bool> deleted,
                   std::optional<bool> manual, std::int64_t clock);

  // --- Notes of the log ---
  std::vector<NoteRow> notes(std::int64_t limit);  // not deleted, newest first
  // One note's whole body, deleted or not; none without the note.
  std::optional<std::string> noteBody(std::string_view uid);
  // Creates the note when `at` is given (stamped with the system's time zone), then writes
  // and queues each present field. A uid without a row and without `at` changes nothing.
  bool writeNote(std::string_view uid, const NoteChange& change, std::int64_t clock,
                 std::optional<std::int64_t> at);

  // --- Outboxes and sync bookkeeping ---
  std::vector<OutboxRow> metaOutbox();  // only drafts already on the service
  std::vector<OutboxRow> folderOutbox();
  std::vector<NoteOutboxRow> noteOutbox();  // oldest clock first
  // Retire a pushed row, unless a newer change replaced it meanwhile (another clock).
  bool metaSent(std::string_view uid, std::string_view field, std::int64_t clock);
  bool folderSent(std::string_view uid, std::string_view field, std::int64_t clock);
  bool noteSent(std::string_view uid, std::string_view field, std::int64_t clock);
  // Live drafts whose document the editor page still has to sync, newest change first.
  // A draft without document state counts until the page has gone through it once.
  std::vector<std::string> needingSync();
  // The page went through these drafts: those that still have no document state leave
  // needingSync() until the service changes them (their other reasons to sync stay).
  bool markStateChecked(const std::vector<std::string>& uids);
  // Once per field version: restarts the pull of changes from the beginning.
  bool catchUpNewFields();

  // --- Merges from the service: a field takes the service's value only when the service's
  // clock is strictly higher. Entries whose uid is not of the form newUid() makes are
  // logged and skipped (they count as merged). `ok` is false when a statement failed, so
  // the caller must not move its cursor past the entry. ---
  struct MergeResult {
    bool ok = true;
    bool restored = false;  // the draft left the trash by this merge
    bool operator==(const MergeResult&) const = default;
  };
  struct GoneResult {
    bool ok = true;
    std::optional<std::string> newUid;  // set when the draft was kept under a new uid
    bool operator==(const GoneResult&) const = default;
  };
  MergeResult applyRemote(const RemoteDoc& doc);
  // A draft the service deleted: kept under a new uid when it still has unsent edits, its
  // title made by `recoveredTitle` from the old title (or first sentence); else deleted.
  GoneResult applyGone(std::string_view uid,
                       const std::function<std::string(const std::string&)>& recoveredTitle);
  // Saves the draft again under a new uid, as never synchronised; none when it failed.
  std::optional<std::string> recoverAsNew(std::string_view uid, std::string_view title);
  bool applyRemoteFolder(const RemoteFolder& folder);
  bool applyRemoteNote(const RemoteNote& note);

  // One page of the service's changes as one write, committed with the page's cursor: the
  // page is stored whole or not at all. Its merges may be spread over several turns of the
  // main loop, the write staying open in between; any other write on this store in between
  // sets the page aside (undoes it) before it runs, so that the user's own changes never
  // hang on a page that may still fail. `open()` then turns false and the caller merges the
  // page again from its start. Destroyed before committing, it undoes the page; destroyed
  // after its store, it does nothing (closing the file undid it). One page at a time.
  class PageWrite {
   public:
    explicit PageWrite(Store& store);
    PageWrite(const PageWrite&) = delete;
    PageWrite& operator=(const PageWrite&) = delete;
    ~PageWrite();

    // Begun, not set aside, not committed, and not ended by a failure SQLite undid itself.
    bool open() const;
    // Runs some of the page's merges inside the write; false when one of them failed or the
    // write is no longer open.
    template <class F>
    bool step(F&& merges) {
      if (!open()) return false;
      store_->db_.insideHeld(true);
      const bool ok = merges();
      store_->db_.insideHeld(false);
      return ok && open();
    }
    // Stores `cursor` under "cursor" (when given and different) and commits the page.
    bool commit(std::optional<std::string_view> cursor);

   private:
    Store* store_;
    std::weak_ptr<char> life_;
    bool began_ = false;
  };

  // Seconds since 1970 of an ISO 8601 internet date-time ("2024-05-01T10:00:00Z" or with
  // "+02:00"); none for absent text, fractional seconds or anything else.
  static std::optional<double> date(std::optional<std::string_view> text);
  // True for 12 characters of newUid()'s alphabet.
  static bool isUid(std::string_view uid);

  // --- The full-text index's upkeep (text_index.cc) ---
  // A write leaves the re-indexing of the drafts whose title or text it changed (or that it
  // deleted) due, rather than paying for it then; this brings the index up to date. The
  // store's own searches do it first, and the model does it a slice at a time in between.
  // Whether any draft is due; false when that cannot be read.
  bool indexDue();
  // Indexes the due drafts in order, at least one, until about `budget` bytes of text (what
  // the index held and what it gets) are done, as one write. True when drafts remain due;
  // none when it failed or a page of the service's changes is held open (pageHeld()), which
  // this write would set aside: then it writes nothing.
  std::optional<bool> indexSome(std::int64_t budget);
  // indexSome until nothing is due; false when a slice failed or a page is held.
  bool indexAll();
  // A budget for indexSome that keeps a slice to a few milliseconds.
  static constexpr std::int64_t kIndexSlice = 96 * 1024;

  // --- Search ---
  // Live drafts matching `terms` (trimmed), best first, with snippets; empty for a blank
  // query. Under three characters a substring match, newest first; else the full-text
  // index as one phrase, ranked with the title weighing five times the text. Each search
  // first brings the full-text index up to date (indexAll()).
  std::vector<SearchHit> search(std::string_view terms, std::int64_t limit);
  // The uids of those same drafts in the same order, without reading their rows or cutting
  // snippets: for lists that show the drafts from elsewhere.
  std::vector<std::string> searchUids(std::string_view terms, std::int64_t limit);
  // The uids of drafts in the trash matching `terms` the same way, so that a draft can be
  // found again to restore it.
  std::vector<std::string> searchTrash(std::string_view terms, std::int64_t limit);
  // The plain text around the first match of `query` (ignoring case and diacritics), the
  // match enclosed by U+0002 and U+0003, "…" where cut; empty when it does not occur.
  static std::string snippet(std::string_view query, std::string_view plain);

  // --- Sign-in ---
  // Moves this (signed-out) database's drafts, folders and their outboxes into `target`,
  // all or nothing. Notes, pending updates, bases and key-value entries stay. Returns the
  // number of drafts this database held, or none when nothing moved.
  std::optional<std::int64_t> moveDrafts(Store& target);

  // --- Grouped writes ---
  // Runs `statements` as one write, all or nothing: when they return false, or the write
  // cannot be committed, every change they made is undone. Groups may nest.
  bool grouped(const std::function<bool()>& statements);

  // --- Figures ---
  Usage usage();

  // --- The desktop-search queue (spot_queue.cc), which the indexer drains ---
  // The oldest queued changes, at most `limit`, oldest first.
  std::vector<SpotQueued> spotQueue(std::int64_t limit);
  // A live draft with a title or a text that is not blank; none for any other uid.
  std::optional<SpotDoc> spotItem(std::string_view uid);
  // The queue's writes touch no listed row: changesSince() after them gives only the drafts
  // written otherwise. While a page of the service's changes is held open (pageHeld()) they
  // write nothing and fail, rather than set the page aside; the caller waits for it.
  // Takes these rows out of the queue by their exact pair: a draft queued again meanwhile has
  // a new number and stays.
  bool spotTake(const std::vector<SpotQueued>& rows);
  // Queues `uid` anew, behind every other.
  bool spotRequeue(std::string_view uid);
  // Queues anew, behind every other row, the drafts (trashed ones included) that come after
  // the row id `after` in the table, at most `limit` of them: re-queueing every draft slice
  // by slice, from 0, costs no turn of the main loop more than a slice. Gives the row id to go
  // on after, equal to `after` once there is no draft left; none when it failed.
  std::optional<std::int64_t> spotRequeueSome(std::int64_t after, std::int64_t limit);

  // Whether a page of the service's changes is held open on this store (PageWrite): any
  // write outside the page would set it aside.
  bool pageHeld() const { return db_.writeHeld(); }

  // Expires when this store is destroyed. Whatever may outlive the store keeps this beside
  // its pointer and looks at it before each use.
  std::weak_ptr<const void> lifetime() const { return life_; }

 private:
  friend class ListRead;  // reads the list's rows on a connection of its own
  friend class SpotRead;  // reads the search queue on a connection of its own
  static DocRow readRow(const Row& row);
  // spotQueue and spotItem on any connection to a store's file.
  static std::vector<SpotQueued> spotQueueOn(Connection& db, std::int64_t limit);
  static std::optional<SpotDoc> spotItemOn(Connection& db, std::string_view uid);
  struct DocClocks {
    std::int64_t pinned = 0, pinRank = 0, deleted = 0, archived = 0, folder = 0, folderRank = 0;
  };

  static double now();
  // Local writes never make a row without a uid.
  static bool acceptUid(std::string_view uid);
  // Remote entries must carry a well-formed uid: it later goes into request paths.
  static bool acceptRemoteUid(std::string_view uid);

  [[noreturn]] void refuse();  // throws StoreError with SQLite's last message
  void migrate();
  void addListIndex();
  DocClocks clocks(std::string_view uid);
  // Writes one field's value and clock, then queues the change with the same clock.
  bool writeQueued(const char* update, const char* queue, std::string_view uid, const Arg& value,
                   std::int64_t fresh);
  bool dropSyncState(std::string_view uid);

  bool query(std::string_view sql, std::initializer_list<Arg> args = {}, RowReader reader = {}) {
    return db_.query(sql, args, reader);
  }

  // SQLite calls this for every row a statement of this connection inserts, updates or
  // deletes (rows replaced by REPLACE excepted: their uid's new row is reported).
  static void onRowWritten(void* self, int op, const char* db, const char* table,
                           sqlite3_int64 rowid);

  std::filesystem::path url_;
  Connection db_;
  // Declared after db_: its thread and connection end before the store's connection closes.
  std::unique_ptr<Checkpointer> checkpoints_;
  // Lets a PageWrite that outlives its store know it.
  std::shared_ptr<char> life_ = std::make_shared<char>();
  std::uint64_t serial_;
  size_t listed_ = 0;  // drafts in the last list, so the next one is read without regrowing

  // The journal of rows written, for `changesSince`. Drafts are kept by rowid, at most
  // kDocJournal of them; the other tables by the touch that last wrote them.
  static constexpr size_t kDocJournal = 4096;
  std::uint64_t touches_ = 0;
  std::vector<std::pair<std::uint64_t, sqlite3_int64>> docJournal_;  // touch, rowid
  std::uint64_t journalFrom_ = 0;  // touches before this one are no longer in the journal
  std::uint64_t docDeletedAt_ = 0, folderWrittenAt_ = 0, noteWrittenAt_ = 0;
};

}  // namespace tvn
