#include "model/library_sort.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>

#include "base/diag.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using CollatorPtr = std::unique_ptr<UCollator, decltype(&ucol_close)>;

// The interface language's collator: letter case and width are tertiary differences, so
// the secondary strength leaves them out; runs of digits compare by their value. One is
// opened for a language and kept while the language stays (main thread only).
const UCollator* titleCollator() {
  static std::string language;
  static CollatorPtr shared(nullptr, &ucol_close);
  static bool tried = false;
  if (tried && language == L10n::locale()) return shared.get();
  tried = true;
  language = L10n::locale();
  UErrorCode status = U_ZERO_ERROR;
  shared.reset(ucol_open(language.c_str(), &status));
  if (U_FAILURE(status) || !shared) {
    diag(std::string("collator for ") + language + ": " + u_errorName(status));
    shared.reset();
    return nullptr;
  }
  ucol_setStrength(shared.get(), UCOL_SECONDARY);
  ucol_setAttribute(shared.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  return shared.get();
}

// The positions of the drafts, sorted by `before` and stable.
template <typename Before>
std::vector<size_t> positions(size_t count, Before before) {
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), before);
  return order;
}

// A byte string whose plain comparison is the collator's; the UTF-8 bytes without one.
std::string sortKey(const UCollator* collator, const std::string& text) {
  if (!collator) return text;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8Lenient(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()),
                       &status);
  std::u16string wide(static_cast<size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8Lenient(wide.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()),
                       &status);
  if (U_FAILURE(status)) return text;
  std::string key(static_cast<size_t>(wide.size()) * 4 + 16, '\0');
  for (;;) {
    auto* out = reinterpret_cast<uint8_t*>(key.data());
    int32_t needed =
        ucol_getSortKey(collator, wide.data(), length, out, static_cast<int32_t>(key.size()));
    if (needed <= static_cast<int32_t>(key.size())) {
      key.resize(needed > 0 ? static_cast<size_t>(needed) - 1 : 0);  // without the final NUL
      return key;
    }
    key.resize(static_cast<size_t>(needed));
  }
}

// The drafts' positions in title order. One key for each draft, made once for the whole list.
std::vector<size_t> byTitle(const std::vector<const DocRow*>& docs) {
  const UCollator* collator = titleCollator();
  const std::string untitled = t("editor.new");
  std::vector<std::string> keys;
  keys.reserve(docs.size());
  for (const DocRow* d : docs) keys.push_back(sortKey(collator, d->displayTitle(untitled)));
  return positions(docs.size(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
}

// The positions of the drafts in the order, or none when they are in it already (as the
// library keeps them by last change).
std::optional<std::vector<size_t>> order(LibrarySort sort, const std::vector<const DocRow*>& docs) {
  auto descending = [&](auto key) -> std::optional<std::vector<size_t>> {
    auto before = [&](size_t a, size_t b) { return key(*docs[a]) > key(*docs[b]); };
    bool sorted = true;
    for (size_t i = 1; i < docs.size() && sorted; ++i) sorted = !before(i, i - 1);
    if (sorted) return std::nullopt;
    return positions(docs.size(), before);
  };
  switch (sort) {
    case LibrarySort::updated:
      return descending([](const DocRow& d) { return d.updatedAt; });
    case LibrarySort::created:
      return descending([](const DocRow& d) { return d.createdAt; });
    case LibrarySort::words:
      return descending([](const DocRow& d) { return d.words; });
    case LibrarySort::title:
      return byTitle(docs);
  }
  return std::nullopt;
}

}  // namespace

std::string label(LibrarySort sort) {
  switch (sort) {
    case LibrarySort::updated:
      return t("library.sort.updated");
    case LibrarySort::created:
      return t("library.sort.created");
    case LibrarySort::title:
      return t("library.sort.title");
    case LibrarySort::words:
      return t("library.sort.words");
  }
  return {};
}

std::vector<DocRow> apply(LibrarySort sort, std::vector<DocRow> docs) {
  std::vector<const DocRow*> refs;
  refs.reserve(docs.size());
  for (const auto& d : docs) refs.push_back(&d);
  const auto sorted = order(sort, refs);
  if (!sorted) return docs;
  // Each draft is moved once, after the positions were sorted, rather than moved about whole
  // while sorting.
  std::vector<DocRow> out;
  out.reserve(docs.size());
  for (size_t i : *sorted) out.push_back(std::move(docs[i]));
  return out;
}

std::vector<const DocRow*> apply(LibrarySort sort, std::vector<const DocRow*> docs) {
  const auto sorted = order(sort, docs);
  if (!sorted) return docs;
  std::vector<const DocRow*> out;
  out.reserve(docs.size());
  for (size_t i : *sorted) out.push_back(docs[i]);
  return out;
}

}  // namespace tvn
