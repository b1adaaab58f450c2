// Opening the database file, the schema migrations, and the helpers every store query
// shares. The queries themselves live in files per area (drafts.cc, ...).
#include "store/store.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "base/diag.h"
#include "store/doc_row_of.h"
#include "store/rank.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/text.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

// Creates every missing folder of `dir`, each with mode 0700. Folders that exist keep
// their mode: they may be the user's own.
void makeFolders(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  makeFolders(dir.parent_path());
  int err = ::mkdir(dir.c_str(), 0700) == 0 ? 0 : errno;
  if (err == EEXIST && fs::is_directory(dir, ec)) return;  // made meanwhile
  if (err != 0) {
    throw fs::filesystem_error(
        "cannot create folder", dir,
        std::error_code(err == EEXIST ? ENOTDIR : err, std::generic_category()));
  }
}

// A new database file is made here, 0600, before SQLite opens it: SQLite would create it
// with the umask's mode, and its -wal and -shm files copy the main file's mode.
void makePrivateFile(const fs::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 || errno != ENOENT) return;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  // A failure here is left for SQLite to report with its own message.
}

std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

sqlite3* openFile(const fs::path& file) {
  try {
    makeFolders(file.parent_path());
  } catch (const fs::filesystem_error& e) {
    throw StoreError::open("cannot create folder " + e.path1().string() + ": " + e.code().message(),
                           file);
  }
  makePrivateFile(file);
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw StoreError::open(message, file);
  }
  return db;
}

}  // namespace

Store::Store(fs::path file) : url_(std::move(file)), db_(openFile(url_)), serial_(nextSerial()) {
  // While the file is opened, another connection holding it for a moment (the list read
  // ahead of the launch recovering the write-ahead log, another process writing) is waited
  // for briefly, not taken for a fault; once open, the store never waits.
  sqlite3_busy_timeout(db_.get(), 2000);
  // The schema is read before anything is written: a file that is not a database, or a
  // damaged one, is refused untouched.
  int version = 0;
  if (!query("SELECT COUNT(*) FROM sqlite_schema") ||
      !query("PRAGMA user_version", {},
             [&](const Row& row) { version = static_cast<int>(row.integer(0)); }))
    refuse();
  // SQLite opens a file it may not write for reading only, without a word; every save would
  // then fail while the user goes on typing.
  if (sqlite3_db_readonly(db_.get(), "main") == 1)
    throw StoreError::open("the file can only be read", url_);
  db_.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
  // A page of the service's changes touches some two thousand pages of the file; SQLite's
  // usual 2 MB cache would write part of them to the log before the commit and read them
  // back. The cache grows only as pages are read, up to this.
  db_.exec("PRAGMA cache_size = -16384");
  // A write that changes nothing, rolled back: it needs the file and its folder writable
  // (for the journal), as every later save does.
  const std::string probe = "PRAGMA user_version = " + std::to_string(version);
  if (!db_.exec("BEGIN IMMEDIATE")) refuse();
  bool wrote = db_.exec(probe.c_str());
  std::string why = wrote ? std::string() : sqlite3_errmsg(db_.get());
  db_.exec("ROLLBACK");
  if (!wrote) throw StoreError::open(why, url_);
  migrate();
  addListIndex();
  sqlite3_busy_timeout(db_.get(), 0);
  addRank(db_.get());
  sqlite3_update_hook(db_.get(), &Store::onRowWritten, this);
  checkpoints_ = std::make_unique<Checkpointer>(db_.get(), url_);
}

void Store::refuse() {
  throw StoreError::open(sqlite3_errmsg(db_.get()), url_);
}

// The drafts list reads every draft's listed columns in order of change; this index holds
// them all, so the list never reads the large document columns. It changes no data and no
// schema version: a file without it is simply slower, and it is made again when missing.
void Store::addListIndex() {
  db_.exec("CREATE INDEX IF NOT EXISTS " TVN_LIST_INDEX);
}

std::optional<Store::Version> Store::version() {
  Version v{serial_, sqlite3_total_changes64(db_.get()), 0, touches_, db_.failures()};
  if (!query("PRAGMA data_version", {}, [&](const Row& row) { v.others = row.integer(0); }))
    return std::nullopt;
  v.failures = db_.failures();
  return v;
}

void Store::onRowWritten(void* self, int op, const char* db, const char* table,
                         sqlite3_int64 rowid) {
  auto& store = *static_cast<Store*>(self);
  if (std::strcmp(db, "main") != 0) return;
  const std::uint64_t touch = ++store.touches_;
  if (std::strcmp(table, "docs") == 0) {
    if (op == SQLITE_DELETE) {
      store.docDeletedAt_ = touch;
      return;
    }
    if (store.docJournal_.size() == kDocJournal) {
      store.docJournal_.clear();
      store.journalFrom_ = touch;
    }
    store.docJournal_.emplace_back(touch, rowid);
  } else if (std::strcmp(table, "folders") == 0) {
    store.folderWrittenAt_ = touch;
  } else if (std::strcmp(table, "notes") == 0) {
    store.noteWrittenAt_ = touch;
  }
}

std::optional<Store::Changes> Store::changesSince(const Version& since) {
  auto now = version();
  if (!now || since.store != serial_ || since.others != now->others ||
      since.failures != now->failures || since.touches > touches_ || since.touches < journalFrom_ ||
      docDeletedAt_ > since.touches)
    return std::nullopt;
  Changes changes;
  changes.folders = folderWrittenAt_ > since.touches;
  changes.notes = noteWrittenAt_ > since.touches;
  auto from = std::partition_point(docJournal_.begin(), docJournal_.end(),
                                   [&](const auto& entry) { return entry.first <= since.touches; });
  std::vector<sqlite3_int64> rowids;
  for (auto at = from; at != docJournal_.end(); ++at) rowids.push_back(at->second);
  std::sort(rowids.begin(), rowids.end());
  rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
  // Past this many, reading the whole list costs less than reading the rows one by one.
  if (rowids.size() > kDocJournal / 4) return std::nullopt;
  for (auto rowid : rowids) {
    // A row written and gone again (its insert rolled back) leaves no uid to take it out by.
    const size_t before = changes.docs.size();
    if (!query(sql::kListRow, {std::int64_t{rowid}},
               [&](const Row& row) { changes.docs.push_back(readRow(row)); }) ||
        changes.docs.size() == before)
      return std::nullopt;
  }
  return changes;
}

bool Store::grouped(const std::function<bool()>& statements) {
  // A savepoint rather than BEGIN, so a group may hold another group.
  if (!db_.exec("SAVEPOINT tvn_group")) return false;
  if (statements() && db_.exec("RELEASE tvn_group")) return true;
  // SQLite may already have rolled the whole transaction back (a full disk, say); then there
  // is nothing left to roll back, and these only log.
  if (!sqlite3_get_autocommit(db_.get())) {
    db_.exec("ROLLBACK TO tvn_group");
    db_.exec("RELEASE tvn_group");
  }
  return false;
}

void Store::migrate() {
  int version = 0;
  query("PRAGMA user_version", {},
        [&](const Row& row) { version = static_cast<int>(row.integer(0)); });
  int objects = -1;
  query("SELECT COUNT(*) FROM sqlite_schema", {},
        [&](const Row& row) { objects = static_cast<int>(row.integer(0)); });
  if (version == 0 && objects == 0) {
    Transaction tx(db_.get());
    if (tx.active() && db_.exec(schema::fresh()) && tx.commit()) return;
    diag("sqlite: making the schema of a new file failed; its scripts are run instead");
  }
  // Each script runs with its version line in one transaction, and the first failure
  // stops the chain: a later script must never raise the version past one that did not
  // finish, or that one would be skipped for good. The next opening tries it again.
  const auto& scripts = schema::scripts();
  for (int n = version + 1; n <= schema::kVersion; ++n) {
    if (n < 1) continue;
    Transaction tx(db_.get());
    if (!tx.active() || !db_.exec(scripts[n - 1]) || !tx.commit()) {
      diag("sqlite: migration " + std::to_string(n) + " failed; the schema stays at version " +
           std::to_string(n - 1));
      return;
    }
  }
}

constexpr char kAlphabet[] = "23456789abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";

bool Store::isUid(std::string_view uid) {
  return uid.size() == 12 && uid.find_first_not_of(kAlphabet) == std::string_view::npos;
}

std::string Store::newUid() {
  constexpr unsigned kSize = sizeof(kAlphabet) - 1;    // 56
  constexpr unsigned kUnbiased = 256 / kSize * kSize;  // 224: bytes at or above are redrawn
  std::string uid;
  uid.reserve(12);
  unsigned char pool[32];
  while (uid.size() < 12) {
    ssize_t got = ::getrandom(pool, sizeof pool, 0);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      // No getrandom (an old kernel): the same source through its device.
      int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      got = fd >= 0 ? ::read(fd, pool, sizeof pool) : -1;
      if (fd >= 0) ::close(fd);
      if (got <= 0) std::terminate();  // no secure randomness at all: never guess uids
    }
    for (ssize_t i = 0; i < got && uid.size() < 12; ++i) {
      if (pool[i] < kUnbiased) uid += kAlphabet[pool[i] % kSize];
    }
  }
  return uid;
}

std::string Store::excerpt(std::string_view plain) {
  constexpr size_t kChars = 180;
  // Line-break characters always stand alone as characters, so cutting at the scalars is
  // cutting at the characters; only the joined result needs counting.
  std::string joined;
  joined.reserve(std::min<size_t>(plain.size(), 4 * kChars));
  size_t pieceStart = 0;
  auto flush = [&](size_t end) {
    if (end > pieceStart) {
      if (!joined.empty()) joined += ' ';
      joined.append(plain.substr(pieceStart, end - pieceStart));
    }
  };
  // Stops early once the kept characters are settled: a few more than the limit gathered.
  auto enough = [&] {
    return joined.size() > kChars + 1 && text::count(joined, kChars + 2) > kChars + 1;
  };
  size_t i = 0;
  bool done = false;
  while (i < plain.size() && !done) {
    auto c = static_cast<unsigned char>(plain[i]);
    size_t len = 0;  // bytes of a line-break scalar at i
    if (c < 0x80) {
      if (c >= 0x0A && c <= 0x0D) len = 1;
    } else if (plain.substr(i, 2) == "\u0085") {
      len = 2;
    } else if (plain.substr(i, 3) == "\u2028" || plain.substr(i, 3) == "\u2029") {
      len = 3;
    }
    if (len == 0) {
      ++i;
      continue;
    }
    flush(i);
    pieceStart = i + len;
    i += len;
    done = enough();
  }
  if (!done) flush(plain.size());
  joined.resize(text::prefixBytes(joined, kChars));
  return joined;
}

double Store::now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool Store::acceptUid(std::string_view uid) {
  if (!uid.empty()) return true;
  diag("sqlite: refused a write without uid");
  return false;
}

DocRow Store::readRow(const Row& row) {
  return docRowOf(row);
}

}  // namespace tvn
