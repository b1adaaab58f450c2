// Searching live drafts: a substring match for one- and two-character queries, the
// trigram full-text index ranked by BM25 otherwise, and a snippet around the first match
// that ignores case and diacritics.
#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

#include "store/doc_row_of.h"
#include "store/searches.h"
#include "store/sql.h"
#include "store/store.h"
#include "store/text.h"

namespace tvn {
namespace {

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// `s` with every `from` (not empty) replaced by `to`.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  size_t at = 0;
  for (size_t hit; (hit = s.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(s.substr(at, hit - at));
    out.append(to);
  }
  out.append(s.substr(at));
  return out;
}

// `inner` between two `mark`s, written front to back rather than inserted before it.
std::string between(char mark, std::string_view inner) {
  std::string out;
  out.reserve(inner.size() + 2);
  out += mark;
  out += inner;
  out += mark;
  return out;
}

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// Root collation at primary strength: letters compare without case or diacritics.
UCollator* primaryCollator() {
  static thread_local std::unique_ptr<UCollator, CollatorCloser> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorCloser> c(ucol_open("", &status));
    if (U_SUCCESS(status)) ucol_setStrength(c.get(), UCOL_PRIMARY);
    return c;
  }();
  return collator.get();
}

std::u16string toUtf16(std::string_view s, std::vector<size_t>& utf8At) {
  std::u16string out;
  out.reserve(s.size());
  utf8At.clear();
  int32_t i = 0;
  auto len = static_cast<int32_t>(s.size());
  while (i < len) {
    size_t start = static_cast<size_t>(i);
    UChar32 c;
    U8_NEXT(s.data(), i, len, c);
    if (c < 0) c = 0xFFFD;
    if (c > 0xFFFF) {
      out += static_cast<char16_t>(U16_LEAD(c));
      utf8At.push_back(start);
      out += static_cast<char16_t>(U16_TRAIL(c));
    } else {
      out += static_cast<char16_t>(c);
    }
    utf8At.push_back(start);
  }
  utf8At.push_back(s.size());
  return out;
}

// Byte range of the first match of `query` in `text`, ignoring case and diacritics. Line
// feeds in `text` count as spaces.
std::optional<std::pair<size_t, size_t>> findLoosely(std::string_view query,
                                                     std::string_view text) {
  if (query.empty()) return std::nullopt;
  if (isAscii(query)) {
    // Most texts are ASCII up to their first match; only then is the plain comparison the
    // whole answer, since a folded match (e against é) needs a letter beyond ASCII.
    auto it = std::search(text.begin(), text.end(), query.begin(), query.end(), [](char a, char b) {
      return lowerAscii(a == '\n' ? ' ' : a) == lowerAscii(b);
    });
    size_t at = static_cast<size_t>(it - text.begin());
    if (it != text.end() && isAscii(text.substr(0, at + query.size() + 1))) {
      return std::pair{at, at + query.size()};
    }
    if (it == text.end() && isAscii(text)) return std::nullopt;
  }
  UCollator* collator = primaryCollator();
  if (!collator) return std::nullopt;
  std::string spaced(text);
  std::replace(spaced.begin(), spaced.end(), '\n', ' ');
  std::vector<size_t> queryAt, textAt;
  std::u16string q = toUtf16(query, queryAt), t = toUtf16(spaced, textAt);
  UErrorCode status = U_ZERO_ERROR;
  UStringSearch* search = usearch_openFromCollator(
      reinterpret_cast<const UChar*>(q.data()), static_cast<int32_t>(q.size()),
      reinterpret_cast<const UChar*>(t.data()), static_cast<int32_t>(t.size()), collator, nullptr,
      &status);
  if (U_FAILURE(status)) return std::nullopt;
  int32_t at = usearch_first(search, &status);
  int32_t length = usearch_getMatchedLength(search);
  usearch_close(search);
  if (U_FAILURE(status) || at == USEARCH_DONE) return std::nullopt;
  return std::pair{textAt[static_cast<size_t>(at)], textAt[static_cast<size_t>(at + length)]};
}

void appendSpaced(std::string& out, std::string_view piece) {
  size_t from = out.size();
  out.append(piece);
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '\n', ' ');
}

}  // namespace

std::string Store::snippet(std::string_view query, std::string_view plain) {
  constexpr size_t kBefore = 24, kAfter = 48;
  // Line feeds read as spaces. They only differ as characters when a carriage return comes
  // before one, so only then is the text copied to count on.
  std::string spaced;
  std::string_view text = plain;
  if (plain.find("\r\n") != std::string_view::npos) {
    spaced.assign(plain);
    std::replace(spaced.begin(), spaced.end(), '\n', ' ');
    text = spaced;
  }
  auto match = findLoosely(query, text);
  if (!match) return {};
  auto [from, to] = *match;
  size_t start = text::back(text, from, kBefore);
  if (start > 0) {
    // Begin after a word break rather than inside a word.
    size_t space = text.find_first_of(" \n", start);
    if (space != std::string::npos && space < from) start = space + 1;
  }
  size_t end = text::forward(text, to, kAfter);
  std::string out;
  out.reserve(end - start + 12);
  if (start > 0) out += "\u2026";
  appendSpaced(out, text.substr(start, from - start));
  out += '\x02';
  appendSpaced(out, text.substr(from, to - from));
  out += '\x03';
  appendSpaced(out, text.substr(to, end - to));
  if (end < text.size()) out += "\u2026";
  return out;
}

namespace searches {
namespace {

// The substring match of a one- or two-character query, the full-text phrase otherwise.
void matching(Connection& db, std::string_view q, std::int64_t limit, const char* likeSql,
              const char* ftsSql, RowReader collect) {
  if (q.empty()) return;
  if (text::count(q, 3) < 3) {
    const std::string escaped =
        replaceAll(replaceAll(replaceAll(q, "\\", "\\\\"), "%", "\\%"), "_", "\\_");
    const std::string pattern = between('%', escaped);
    db.query(likeSql, {pattern, pattern, limit}, collect);
  } else {
    db.query(ftsSql, {between('"', replaceAll(q, "\"", "\"\"")), limit}, collect);
  }
}

}  // namespace

std::vector<SearchHit> hits(Connection& db, std::string_view terms, std::int64_t limit) {
  std::vector<SearchHit> found;
  std::string_view q = text::trimWhiteSpace(terms);
  matching(db, q, limit, sql::kSearchLike, sql::kSearchFts, [&](const Row& row) {
    found.push_back({docRowOf(row), row.text(13)});  // the plain text, until the snippet is cut
  });
  for (auto& hit : found) hit.snippet = Store::snippet(q, hit.snippet);
  return found;
}

std::vector<std::string> uids(Connection& db, std::string_view terms, std::int64_t limit) {
  std::vector<std::string> found;
  matching(db, text::trimWhiteSpace(terms), limit, sql::kSearchLikeUids, sql::kSearchFtsUids,
           [&](const Row& row) { found.push_back(row.text(0)); });
  return found;
}

std::vector<std::string> trashUids(Connection& db, std::string_view terms, std::int64_t limit) {
  std::vector<std::string> found;
  matching(db, text::trimWhiteSpace(terms), limit, sql::kTrashSearchLike, sql::kTrashSearchFts,
           [&](const Row& row) { found.push_back(row.text(0)); });
  return found;
}

}  // namespace searches

std::vector<SearchHit> Store::search(std::string_view terms, std::int64_t limit) {
  indexAll();
  return searches::hits(db_, terms, limit);
}

std::vector<std::string> Store::searchUids(std::string_view terms, std::int64_t limit) {
  indexAll();
  return searches::uids(db_, terms, limit);
}

std::vector<std::string> Store::searchTrash(std::string_view terms, std::int64_t limit) {
  indexAll();
  return searches::trashUids(db_, terms, limit);
}

}  // namespace tvn
