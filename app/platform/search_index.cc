// The search index as a SQLite file: the items in a table with a trigram full-text index
// over title and text, and the client state of each domain in a table of its own. A batch
// is one transaction, so a batch that fails half-way leaves the items and the client state
// as they were before it.
#include "platform/search_index.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/connection.h"

namespace tvn {
namespace {

constexpr const char* kSchema =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "CREATE TABLE IF NOT EXISTS items (\n"
    "  uid TEXT PRIMARY KEY,\n"
    "  domain TEXT NOT NULL,\n"
    "  title TEXT NOT NULL,\n"
    "  body TEXT NOT NULL,\n"
    "  description TEXT NOT NULL,\n"
    "  created REAL NOT NULL,\n"
    "  modified REAL NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS items_domain ON items(domain);\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5(title, body, content='items', "
    "content_rowid='rowid', tokenize='trigram');\n"
    "CREATE TRIGGER IF NOT EXISTS items_ai AFTER INSERT ON items BEGIN\n"
    "  INSERT INTO items_fts(rowid, title, body) VALUES (new.rowid, new.title, new.body);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS items_ad AFTER DELETE ON items BEGIN\n"
    "  INSERT INTO items_fts(items_fts, rowid, title, body) VALUES ('delete', old.rowid, "
    "old.title, old.body);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS items_au AFTER UPDATE ON items BEGIN\n"
    "  INSERT INTO items_fts(items_fts, rowid, title, body) VALUES ('delete', old.rowid, "
    "old.title, old.body);\n"
    "  INSERT INTO items_fts(rowid, title, body) VALUES (new.rowid, new.title, new.body);\n"
    "END;\n"
    "CREATE TABLE IF NOT EXISTS client_states (domain TEXT PRIMARY KEY, state BLOB NOT NULL);";

constexpr const char* kUpsertSql =
    "INSERT INTO items (uid, domain, title, body, description, created, modified)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT(uid) DO UPDATE SET domain = excluded.domain, title = excluded.title,\n"
    "  body = excluded.body, description = excluded.description, created = excluded.created,\n"
    "  modified = excluded.modified";

// Terms the trigram index can find are matched through it, ranked with the title weighing
// five times the text; shorter ones are looked for as plain substrings of what it found.
constexpr const char* kSearchFullTextSql =
    "SELECT i.uid FROM items_fts JOIN items i ON i.rowid = items_fts.rowid\n"
    "WHERE items_fts MATCH ?1 AND NOT EXISTS (SELECT 1 FROM json_each(?2) t\n"
    "  WHERE instr(lower(i.title) || char(10) || lower(i.body), lower(t.value)) = 0)\n"
    "ORDER BY bm25(items_fts, 5.0, 1.0) LIMIT ?3";

constexpr const char* kSearchShortSql =
    "SELECT i.uid FROM items i\n"
    "WHERE NOT EXISTS (SELECT 1 FROM json_each(?1) t\n"
    "  WHERE instr(lower(i.title) || char(10) || lower(i.body), lower(t.value)) = 0)\n"
    "ORDER BY i.modified DESC LIMIT ?2";

constexpr const char* kItemsSql =
    "SELECT uid, domain, title, body, description, created, modified FROM items\n"
    "WHERE uid IN (SELECT value FROM json_each(?))";

// The trigram tokenizer finds nothing for a phrase of fewer than three characters.
constexpr size_t kTrigram = 3;

size_t codePoints(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string_view trimmed(std::string_view s) {
  const char* blank = " \t\n\r\f\v";
  auto start = s.find_first_not_of(blank);
  if (start == std::string_view::npos) return {};
  return s.substr(start, s.find_last_not_of(blank) - start + 1);
}

std::string quoted(std::string_view term) {
  std::string out = "\"";
  for (char c : term) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Terms and uids come from other programs; text that is not UTF-8 must not throw.
std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Task<SearchIndex::Failure> settled(SearchIndex::Failure failure) {
  co_return failure;
}

class FileSearchIndex : public SearchIndex {
 public:
  explicit FileSearchIndex(std::filesystem::path file) : file_(std::move(file)) {}

  void beginBatch() override {
    batch_.reset();
    inBatch_ = true;
    if (open()) batch_.emplace(db_->get());
  }

  Task<Failure> endBatch(std::string domain, std::string clientState) override {
    Failure failure = write([&] {
      return db_->query("INSERT OR REPLACE INTO client_states (domain, state) VALUES (?, ?)",
                        {domain, ByteView(reinterpret_cast<const std::uint8_t*>(clientState.data()),
                                          clientState.size())});
    });
    if (!failure && batch_ && !batch_->commit()) failure = lastError();
    batch_.reset();
    inBatch_ = false;
    return settled(failure);
  }

  Task<Failure> index(std::vector<SearchItem> items) override {
    return settled(write([&] {
      for (const auto& item : items) {
        if (!db_->query(kUpsertSql, {item.uid, item.domain, item.title, item.text, item.description,
                                     item.created, item.modified}))
          return false;
      }
      return true;
    }));
  }

  Task<Failure> remove(std::vector<std::string> uids) override {
    return settled(write([&] {
      for (const auto& uid : uids) {
        if (!db_->query("DELETE FROM items WHERE uid = ?", {uid})) return false;
      }
      return true;
    }));
  }

  Task<Failure> removeDomain(std::string domain) override {
    return settled(
        write([&] { return db_->query("DELETE FROM items WHERE domain = ?", {domain}); }));
  }

  Task<Failure> removeAll() override {
    return settled(write([&] {
      return db_->query("DELETE FROM items") && db_->query("DELETE FROM client_states");
    }));
  }

  Task<std::optional<std::string>> clientState(std::string domain) override {
    std::optional<std::string> state;
    if (open()) {
      db_->query("SELECT state FROM client_states WHERE domain = ?", {domain}, [&](const Row& row) {
        auto bytes = row.bytes(0);
        state = std::string(bytes.begin(), bytes.end());
      });
    }
    co_return state;
  }

  std::vector<std::string> search(const std::vector<std::string>& terms, int limit) override {
    std::string match;
    nlohmann::json shortTerms = nlohmann::json::array();
    for (const auto& term : terms) {
      auto word = trimmed(term);
      if (word.empty()) continue;
      if (codePoints(word) >= kTrigram) {
        if (!match.empty()) match += " AND ";
        match += quoted(word);
      } else {
        shortTerms.push_back(std::string(word));
      }
    }
    std::vector<std::string> found;
    if ((match.empty() && shortTerms.empty()) || limit <= 0 || !open()) return found;
    auto collect = [&](const Row& row) { found.push_back(row.text(0)); };
    auto shortJson = jsonText(shortTerms);
    if (!match.empty()) {
      db_->query(kSearchFullTextSql, {match, shortJson, limit}, collect);
    } else {
      db_->query(kSearchShortSql, {shortJson, limit}, collect);
    }
    return found;
  }

  std::vector<SearchItem> items(const std::vector<std::string>& uids) override {
    std::vector<SearchItem> out;
    if (uids.empty() || !open()) return out;
    std::map<std::string, SearchItem, std::less<>> byUid;
    db_->query(kItemsSql, {jsonText(nlohmann::json(uids))}, [&](const Row& row) {
      SearchItem item{row.text(0), row.text(1), row.text(2), row.text(3),
                      row.text(4), row.real(5), row.real(6)};
      byUid.emplace(item.uid, std::move(item));
    });
    for (const auto& uid : uids) {
      if (auto it = byUid.find(uid); it != byUid.end()) out.push_back(it->second);
    }
    return out;
  }

 private:
  // Runs `statements`; outside a batch they form one transaction of their own. Any failure
  // inside a batch abandons the batch.
  template <class F>
  Failure write(F&& statements) {
    if (!open()) {
      inBatch_ = false;
      return openError_;
    }
    if (inBatch_ && !batch_) {
      inBatch_ = false;
      return "the batch could not begin";
    }
    std::optional<Transaction> own;
    if (!inBatch_) own.emplace(db_->get());
    if (statements() && (!own || own->commit())) return std::nullopt;
    Failure failure = lastError();
    if (inBatch_) {
      batch_.reset();
      inBatch_ = false;
    }
    return failure;
  }

  std::string lastError() const {
    const char* message = db_ ? sqlite3_errmsg(db_->get()) : nullptr;
    return message ? message : "unknown error";
  }

  bool open() {
    if (db_) return true;
    // Made here with mode 0600 before SQLite opens it; its -wal and -shm files copy that.
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(file_.c_str(), &handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    auto db = std::make_unique<Connection>(handle);  // closes the handle on every path
    if (rc != SQLITE_OK) {
      openError_ = "cannot open " + file_.string() + ": " +
                   (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
      return false;
    }
    if (!db->exec(kSchema)) {
      openError_ = "cannot set up " + file_.string() + ": " + sqlite3_errmsg(handle);
      return false;
    }
    db_ = std::move(db);
    return true;
  }

  std::filesystem::path file_;
  std::unique_ptr<Connection> db_;
  Failure openError_;
  bool inBatch_ = false;
  // Declared after db_, so rolled back before the connection closes.
  std::optional<Transaction> batch_;
};

}  // namespace

std::shared_ptr<SearchIndex> makeFileSearchIndex(std::filesystem::path file) {
  return std::make_shared<FileSearchIndex>(std::move(file));
}

}  // namespace tvn
