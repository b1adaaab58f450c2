// The store's searches of drafts on any connection to a store's file: the store runs them
// on its own connection, and a reader on a connection of its own (store/search_read.h) runs
// the very same ones off the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/rows.h"

namespace tvn::searches {

// Store::search, Store::searchUids and Store::searchTrash on `db`.
std::vector<SearchHit> hits(Connection& db, std::string_view terms, std::int64_t limit);
std::vector<std::string> uids(Connection& db, std::string_view terms, std::int64_t limit);
std::vector<std::string> trashUids(Connection& db, std::string_view terms, std::int64_t limit);

}  // namespace tvn::searches
