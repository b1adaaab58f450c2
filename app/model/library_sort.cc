#include "model/library_sort.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "base/diag.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using CollatorPtr = std::unique_ptr<UCollator, decltype(&ucol_close)>;

// The interface language's collator: letter case and width are tertiary differences, so
// the secondary strength leaves them out; runs of digits compare by their value.
CollatorPtr titleCollator() {
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr collator(ucol_open(L10n::locale().c_str(), &status), &ucol_close);
  if (U_FAILURE(status) || !collator) {
    diag(std::string("collator for ") + L10n::locale() + ": " + u_errorName(status));
    return {nullptr, &ucol_close};
  }
  ucol_setStrength(collator.get(), UCOL_SECONDARY);
  ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  return collator;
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

std::vector<DocRow> byTitle(std::vector<DocRow> docs) {
  const auto collator = titleCollator();
  const std::string untitled = t("editor.new");
  std::vector<std::string> keys;
  keys.reserve(docs.size());
  for (const auto& d : docs) keys.push_back(sortKey(collator.get(), d.displayTitle(untitled)));
  std::vector<size_t> order(docs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<DocRow> sorted;
  sorted.reserve(docs.size());
  for (size_t i : order) sorted.push_back(std::move(docs[i]));
  return sorted;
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
  auto descending = [&](auto key) {
    std::stable_sort(docs.begin(), docs.end(),
                     [&](const DocRow& a, const DocRow& b) { return key(a) > key(b); });
  };
  switch (sort) {
    case LibrarySort::updated:
      descending([](const DocRow& d) { return d.updatedAt; });
      break;
    case LibrarySort::created:
      descending([](const DocRow& d) { return d.createdAt; });
      break;
    case LibrarySort::words:
      descending([](const DocRow& d) { return d.words; });
      break;
    case LibrarySort::title:
      return byTitle(std::move(docs));
  }
  return docs;
}

}  // namespace tvn
