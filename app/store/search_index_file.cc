// The search index as a SQLite file: the items in a table with a trigram full-text index
// over title and text, and the client state of each domain in a table of its own. A batch
// is one transaction, so a batch that fails half-way leaves the items and the client state
// as they were before it.
#include "store/search_index_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tvn {
namespace {

// The texts live apart from the items, so scanning titles and ordering results reads only
// short rows. The full-text index keeps no copy of them (contentless): taking an item out of
// it needs the texts it was given, which the trigger reads back before they go.
constexpr const char* kSchema =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "CREATE TABLE IF NOT EXISTS items (\n"
    "  uid TEXT PRIMARY KEY,\n"
    "  domain TEXT NOT NULL,\n"
    "  created REAL NOT NULL,\n"
    "  modified REAL NOT NULL,\n"
    "  title TEXT NOT NULL,\n"
    "  description TEXT NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS items_domain ON items(domain);\n"
    "CREATE TABLE IF NOT EXISTS bodies (id INTEGER PRIMARY KEY, body TEXT NOT NULL);\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5(title, body, content='', "
    "tokenize='trigram');\n"
    "CREATE TRIGGER IF NOT EXISTS bodies_ai AFTER INSERT ON bodies BEGIN\n"
    "  INSERT INTO items_fts(rowid, title, body) SELECT new.id, title, new.body FROM items\n"
    "    WHERE rowid = new.id;\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS items_ad AFTER DELETE ON items BEGIN\n"
    "  INSERT INTO items_fts(items_fts, rowid, title, body)\n"
    "    SELECT 'delete', old.rowid, old.title, body FROM bodies WHERE id = old.rowid;\n"
    "  DELETE FROM bodies WHERE id = old.rowid;\n"
    "END;\n"
    "CREATE TABLE IF NOT EXISTS client_states (domain TEXT PRIMARY KEY, state BLOB NOT NULL);";

// An item indexed again is made anew, so the newest rowids are the latest indexed drafts.
constexpr const char* kInsertItemSql =
    "INSERT INTO items (uid, domain, created, modified, title, description)\n"
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertBodySql =
    "INSERT INTO bodies (id, body) VALUES (last_insert_rowid(), ?)";

// Ranking every match costs in proportion to their number, which for a common word is the
// whole library; the shell asks on each key press. So matches are taken newest first from
// the full-text index, at most kWindow of them, and among those the ones holding every
// term in their title come first. Terms too short for the index must occur as well.
constexpr int kWindow = 300;
constexpr const char* kSearchFullTextSql =
    "SELECT i.uid FROM (SELECT rowid AS id FROM items_fts WHERE items_fts MATCH ?1\n"
    "    ORDER BY rowid DESC LIMIT ?2) c\n"
    "  JOIN items i ON i.rowid = c.id\n"
    "WHERE NOT EXISTS (SELECT 1 FROM json_each(?3) t WHERE instr(lower(i.title) || char(10) ||\n"
    "    lower((SELECT body FROM bodies WHERE id = i.rowid)), lower(t.value)) = 0)\n"
    "ORDER BY NOT EXISTS (SELECT 1 FROM json_each(?4) t\n"
    "    WHERE instr(lower(i.title), lower(t.value)) = 0) DESC, i.rowid DESC\n"
    "LIMIT ?5";

// Without a term of three characters the index cannot help: titles and texts are read as
// the drafts list's own search reads them for one or two letters, so both find the same
// drafts. As above, the newest kWindow matches are taken, those with every term in their
// title first; the scan ends as soon as it has them.
constexpr const char* kSearchShortSql =
    "SELECT c.uid FROM (SELECT i.uid, i.rowid AS id, i.title FROM items i\n"
    "    LEFT JOIN bodies b ON b.id = i.rowid\n"
    "    WHERE (i.title LIKE ?1 ESCAPE '\\' OR b.body LIKE ?1 ESCAPE '\\') AND NOT EXISTS (\n"
    "      SELECT 1 FROM json_each(?2) t WHERE instr(lower(i.title) || char(10) ||\n"
    "      lower(coalesce(b.body, '')), lower(t.value)) = 0)\n"
    "    ORDER BY i.rowid DESC LIMIT ?4) c\n"
    "ORDER BY NOT EXISTS (SELECT 1 FROM json_each(?3) t\n"
    "    WHERE instr(lower(c.title), lower(t.value)) = 0) DESC, c.id DESC\n"
    "LIMIT ?5";

constexpr const char* kItemsSql =
    "SELECT uid, domain, title, description, created, modified FROM items\n"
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

// "%term%" for LIKE, with its wildcards taken literally.
std::string likePattern(std::string_view term) {
  std::string out = "%";
  for (char c : term) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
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

}  // namespace

SearchIndexFile::SearchIndexFile(std::filesystem::path file) : file_(std::move(file)) {}

SearchIndexFile::~SearchIndexFile() = default;

void SearchIndexFile::beginBatch() {
  batch_.reset();
  inBatch_ = true;
  if (open()) batch_.emplace(db_->get());
}

SearchIndexFile::Failure SearchIndexFile::endBatch(std::string_view domain,
                                                   std::string_view clientState) {
  Failure failure = write([&] {
    return db_->query("INSERT OR REPLACE INTO client_states (domain, state) VALUES (?, ?)",
                      {domain, ByteView(reinterpret_cast<const std::uint8_t*>(clientState.data()),
                                        clientState.size())});
  });
  if (!failure && batch_ && !batch_->commit()) failure = lastError();
  batch_.reset();
  inBatch_ = false;
  return failure;
}

SearchIndexFile::Failure SearchIndexFile::index(const std::vector<SearchItem>& items) {
  return write([&] {
    for (const auto& item : items) {
      if (!db_->query("DELETE FROM items WHERE uid = ?", {item.uid}) ||
          !db_->query(kInsertItemSql, {item.uid, item.domain, item.created, item.modified,
                                       item.title, item.description}) ||
          !db_->query(kInsertBodySql, {item.text}))
        return false;
    }
    return true;
  });
}

SearchIndexFile::Failure SearchIndexFile::remove(const std::vector<std::string>& uids) {
  return write([&] {
    for (const auto& uid : uids) {
      if (!db_->query("DELETE FROM items WHERE uid = ?", {uid})) return false;
    }
    return true;
  });
}

SearchIndexFile::Failure SearchIndexFile::removeDomain(std::string_view domain) {
  return write([&] { return db_->query("DELETE FROM items WHERE domain = ?", {domain}); });
}

SearchIndexFile::Failure SearchIndexFile::removeAll() {
  return write([&] {
    // Emptied in one go, not one trigger per item.
    return db_->query("INSERT INTO items_fts(items_fts) VALUES ('delete-all')") &&
           db_->query("DELETE FROM bodies") && db_->query("DELETE FROM items") &&
           db_->query("DELETE FROM client_states");
  });
}

std::optional<std::string> SearchIndexFile::clientState(std::string_view domain) {
  std::optional<std::string> state;
  if (open()) {
    db_->query("SELECT state FROM client_states WHERE domain = ?", {domain}, [&](const Row& row) {
      auto bytes = row.bytes(0);
      state = std::string(bytes.begin(), bytes.end());
    });
  }
  return state;
}

std::vector<std::string> SearchIndexFile::search(const std::vector<std::string>& terms, int limit) {
  std::string match;
  nlohmann::json shortTerms = nlohmann::json::array(), all = nlohmann::json::array();
  for (const auto& term : terms) {
    auto word = trimmed(term);
    if (word.empty()) continue;
    all.push_back(std::string(word));
    if (codePoints(word) >= kTrigram) {
      if (!match.empty()) match += " AND ";
      match += quoted(word);
    } else {
      shortTerms.push_back(std::string(word));
    }
  }
  std::vector<std::string> found;
  if (all.empty() || limit <= 0 || !open()) return found;
  auto collect = [&](const Row& row) { found.push_back(row.text(0)); };
  if (!match.empty()) {
    db_->query(kSearchFullTextSql,
               {match, std::max(kWindow, limit), jsonText(shortTerms), jsonText(all), limit},
               collect);
  } else {
    auto first = likePattern(shortTerms[0].get<std::string>());
    shortTerms.erase(shortTerms.begin());
    db_->query(kSearchShortSql,
               {first, jsonText(shortTerms), jsonText(all), std::max(kWindow, limit), limit},
               collect);
  }
  return found;
}

std::vector<SearchItem> SearchIndexFile::items(const std::vector<std::string>& uids) {
  std::vector<SearchItem> out;
  if (uids.empty() || !open()) return out;
  std::map<std::string, SearchItem, std::less<>> byUid;
  db_->query(kItemsSql, {jsonText(nlohmann::json(uids))}, [&](const Row& row) {
    SearchItem item{row.text(0), row.text(1), row.text(2), {},
                    row.text(3), row.real(4), row.real(5)};
    byUid.emplace(item.uid, std::move(item));
  });
  for (const auto& uid : uids) {
    if (auto it = byUid.find(uid); it != byUid.end()) out.push_back(it->second);
  }
  return out;
}

// Runs `statements`; outside a batch they form one transaction of their own. Any failure
// inside a batch abandons the batch.
template <class F>
SearchIndexFile::Failure SearchIndexFile::write(F&& statements) {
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

std::string SearchIndexFile::lastError() const {
  const char* message = db_ ? sqlite3_errmsg(db_->get()) : nullptr;
  return message ? message : "unknown error";
}

bool SearchIndexFile::open() {
  if (db_) return true;
  // Made here with mode 0600 before SQLite opens it; its -wal and -shm files copy that.
  int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  sqlite3* handle = nullptr;
  int rc =
      sqlite3_open_v2(file_.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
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

}  // namespace tvn
