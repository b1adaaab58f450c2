// The full-text search's ranking function, "tvn_rank", used in place of bm25.
#pragma once

#include <sqlite3.h>

namespace tvn {

// Adds "tvn_rank(docs_fts, weight of each column...)" to the connection's full-text tables.
// It orders the rows of a match as bm25 with the same weights does, and gives bm25's own
// scores when the query has more than one phrase. A search here is one phrase, for which
// bm25 first runs the phrase over the whole index once more to count the rows that hold it:
// that count only scales every row's score by the same factor, so this function leaves it
// out: a search for a phrase of several trigrams takes a quarter to a half less time.
// Reports whether it was added.
bool addRank(sqlite3* db);

}  // namespace tvn
