#include "store/rank.h"

#include <cmath>
#include <memory>
#include <vector>

#include "base/diag.h"

namespace tvn {
namespace {

// The part of SQLite's full-text extension interface this function uses, declared as SQLite
// lays it out (Debian's SQLite package ships no header for it). Members are only ever added
// at the end; iVersion says how many there are.
struct Fts5Context;

struct Fts5ExtensionApi {
  int iVersion;
  void* (*xUserData)(Fts5Context*);
  int (*xColumnCount)(Fts5Context*);
  int (*xRowCount)(Fts5Context*, sqlite3_int64* rows);
  int (*xColumnTotalSize)(Fts5Context*, int column, sqlite3_int64* tokens);
  int (*xTokenize)(Fts5Context*, const char* text, int size, void* context,
                   int (*token)(void*, int, const char*, int, int, int));
  int (*xPhraseCount)(Fts5Context*);
  int (*xPhraseSize)(Fts5Context*, int phrase);
  int (*xInstCount)(Fts5Context*, int* count);
  int (*xInst)(Fts5Context*, int at, int* phrase, int* column, int* offset);
  sqlite3_int64 (*xRowid)(Fts5Context*);
  int (*xColumnText)(Fts5Context*, int column, const char** text, int* size);
  int (*xColumnSize)(Fts5Context*, int column, int* tokens);
  int (*xQueryPhrase)(Fts5Context*, int phrase, void* data,
                      int (*row)(const Fts5ExtensionApi*, Fts5Context*, void*));
  int (*xSetAuxdata)(Fts5Context*, void* data, void (*release)(void*));
  void* (*xGetAuxdata)(Fts5Context*, int clear);
};

using Fts5Function = void (*)(const Fts5ExtensionApi*, Fts5Context*, sqlite3_context*, int,
                              sqlite3_value**);

struct Fts5Api {
  int iVersion;
  int (*xCreateTokenizer)(Fts5Api*, const char*, void*, void*, void (*)(void*));
  int (*xFindTokenizer)(Fts5Api*, const char*, void**, void*);
  int (*xCreateFunction)(Fts5Api*, const char* name, void* data, Fts5Function function,
                         void (*release)(void*));
};

// bm25's constants.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

// What every row of one match shares: the mean length of a row in tokens, and each phrase's
// weight by how few rows hold it.
struct MatchData {
  double meanLength = 1;
  std::vector<double> phraseWeight;
};

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* count) {
  ++*static_cast<sqlite3_int64*>(count);
  return SQLITE_OK;
}

int matchData(const Fts5ExtensionApi* api, Fts5Context* fts, MatchData** out) {
  if (auto* kept = static_cast<MatchData*>(api->xGetAuxdata(fts, 0))) {
    *out = kept;
    return SQLITE_OK;
  }
  auto data = std::make_unique<MatchData>();
  sqlite3_int64 rows = 0, tokens = 0;
  int rc = api->xRowCount(fts, &rows);
  if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
  if (rc != SQLITE_OK) return rc;
  data->meanLength = static_cast<double>(tokens) / static_cast<double>(rows > 0 ? rows : 1);
  const int phrases = api->xPhraseCount(fts);
  data->phraseWeight.assign(static_cast<size_t>(phrases > 0 ? phrases : 0), 1.0);
  // One phrase: its weight would scale every score alike, and counting its rows costs a
  // second pass over the index.
  if (phrases > 1) {
    for (int p = 0; p < phrases; ++p) {
      sqlite3_int64 hits = 0;
      rc = api->xQueryPhrase(fts, p, &hits, &countRow);
      if (rc != SQLITE_OK) return rc;
      double weight =
          std::log((static_cast<double>(rows - hits) + 0.5) / (static_cast<double>(hits) + 0.5));
      data->phraseWeight[static_cast<size_t>(p)] = weight > 0 ? weight : 1e-6;
    }
  }
  rc = api->xSetAuxdata(fts, data.get(), [](void* p) { delete static_cast<MatchData*>(p); });
  if (rc != SQLITE_OK) return rc;  // SQLite has already released it
  *out = data.release();
  return SQLITE_OK;
}

void rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argc,
          sqlite3_value** argv) {
  MatchData* data = nullptr;
  int rc = matchData(api, fts, &data);
  int instances = 0;
  if (rc == SQLITE_OK) rc = api->xInstCount(fts, &instances);
  std::vector<double> frequency(data ? data->phraseWeight.size() : 0, 0.0);
  for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
    int phrase = 0, column = 0, offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    if (rc != SQLITE_OK || phrase < 0 || static_cast<size_t>(phrase) >= frequency.size()) continue;
    frequency[static_cast<size_t>(phrase)] +=
        argc > column ? sqlite3_value_double(argv[column]) : 1.0;
  }
  int length = 0;
  if (rc == SQLITE_OK) rc = api->xColumnSize(fts, -1, &length);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(context, rc);
    return;
  }
  double score = 0;
  for (size_t p = 0; p < frequency.size(); ++p) {
    const double f = frequency[p];
    score += data->phraseWeight[p] * (f * (kK1 + 1.0)) /
             (f + kK1 * (1 - kB + kB * static_cast<double>(length) / data->meanLength));
  }
  // Better matches first, in ascending order, as with bm25.
  sqlite3_result_double(context, -score);
}

}  // namespace

bool addRank(sqlite3* db) {
  Fts5Api* api = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  if (!api || api->iVersion < 1 ||
      api->xCreateFunction(api, "tvn_rank", nullptr, &rank, nullptr) != SQLITE_OK) {
    diag("sqlite: the search's ranking function could not be added");
    return false;
  }
  return true;
}

}  // namespace tvn
