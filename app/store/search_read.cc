#include "store/search_read.h"

#include <sqlite3.h>

#include "store/searches.h"

namespace tvn {

SearchRead::SearchRead(std::filesystem::path file) : file_(std::move(file)) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(file_.c_str(), &handle,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  db_ = std::make_unique<Connection>(rc == SQLITE_OK ? handle : nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return;
  }
  // The store's own writes are short: a search waits for one rather than fail.
  sqlite3_busy_timeout(handle, 2000);
}

std::vector<SearchHit> SearchRead::search(std::string_view terms, std::int64_t limit) {
  return searches::hits(*db_, terms, limit);
}

std::vector<std::string> SearchRead::searchUids(std::string_view terms, std::int64_t limit) {
  return searches::uids(*db_, terms, limit);
}

std::vector<std::string> SearchRead::searchTrash(std::string_view terms, std::int64_t limit) {
  return searches::trashUids(*db_, terms, limit);
}

}  // namespace tvn
