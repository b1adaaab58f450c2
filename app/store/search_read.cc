#include "store/search_read.h"

#include "store/rank.h"
#include "store/searches.h"

namespace tvn {

SearchRead::SearchRead(std::filesystem::path file)
    : file_(std::move(file)), db_(Connection::reading(file_)) {
  // Without a file the searches run on no connection: they log and find nothing.
  if (!db_) {
    db_ = std::make_unique<Connection>();
  } else {
    addRank(db_->get());
  }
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
