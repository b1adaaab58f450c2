#include "model/drafts_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "model/l10n.h"
#include "model/library.h"
#include "store/store.h"
#include "store/text.h"

namespace tvn::DraftsList {
namespace {

// The drafts of the library that `keep` accepts, in the library's order, that are in the
// folder when one is given and that the search found for a query. Only those are copied: a
// query's few matches are picked out of the library before anything is copied. The search's
// ranking plays no part.
template <typename Keep>
std::vector<DocRow> picked(const Library& library, Keep keep,
                           const std::optional<std::string>& folder, std::string_view q, bool trash,
                           const Search& search) {
  std::vector<std::string> found;
  if (!q.empty()) found = search(q, trash);
  const std::unordered_set<std::string_view> hits(found.begin(), found.end());
  auto wanted = [&](const DocRow& d) {
    return keep(d) && (!folder || d.folder == folder) && (q.empty() || hits.contains(d.uid));
  };
  const auto& docs = library.docs();
  std::vector<DocRow> out;
  out.reserve(static_cast<size_t>(std::count_if(docs.begin(), docs.end(), wanted)));
  for (const auto& d : docs)
    if (wanted(d)) out.push_back(d);
  return out;
}

bool isLive(const DocRow& d) {
  return !d.deletedAt;
}
bool isListed(const DocRow& d) {
  return !d.deletedAt && !d.archived;
}

}  // namespace

Search storeSearch(Store& store) {
  return [&store](std::string_view q, bool trash) {
    return trash ? store.searchTrash(q, kSearchLimit) : store.searchUids(q, kSearchLimit);
  };
}

std::string_view trimQuery(std::string_view query) {
  return text::trimSpaces(query);
}

std::vector<DocRow> rows(const Library& library, const DraftsPage& page, const Search& search) {
  const std::string_view q = trimQuery(page.query);
  const auto& folder = library.draftsFolder();
  switch (library.draftsFilter()) {
    case DraftsFilter::all: {
      // A folder in its own order: for a manual folder, the order the user gave it.
      if (folder && q.empty() && page.sort == LibrarySort::updated)
        return library.folderDocs(*folder);
      // A search reaches into the archive too.
      if (q.empty()) return apply(page.sort, picked(library, isListed, folder, q, false, search));
      return apply(page.sort, picked(library, isLive, folder, q, false, search));
    }
    case DraftsFilter::pinned: {
      auto pinned = [](const DocRow& d) { return isListed(d) && d.pinned; };
      return apply(page.sort, picked(library, pinned, folder, q, false, search));
    }
    case DraftsFilter::archived: {
      auto archived = [](const DocRow& d) { return isLive(d) && d.archived; };
      return apply(page.sort, picked(library, archived, folder, q, false, search));
    }
    case DraftsFilter::trash: {
      auto trashed = picked(
          library, [](const DocRow& d) { return d.deletedAt.has_value(); }, std::nullopt, q, true,
          search);
      std::stable_sort(trashed.begin(), trashed.end(), [](const DocRow& a, const DocRow& b) {
        return a.deletedAt.value_or(0) > b.deletedAt.value_or(0);
      });
      return trashed;
    }
  }
  return {};
}

std::vector<DocRow> chosenRows(const std::vector<DocRow>& rows,
                               const std::set<std::string>& chosen) {
  std::vector<DocRow> out;
  if (chosen.empty()) return out;
  for (const auto& d : rows)
    if (chosen.contains(d.uid)) out.push_back(d);
  return out;
}

std::vector<std::string> uids(const std::vector<DocRow>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& d : rows) out.push_back(d.uid);
  return out;
}

std::set<std::string> choose(const std::vector<DocRow>& rows, std::set<std::string> chosen,
                             const std::optional<std::string>& anchor, const std::string& uid,
                             bool range) {
  auto at = [&](const std::string& u) {
    return std::find_if(rows.begin(), rows.end(), [&](const DocRow& d) { return d.uid == u; });
  };
  if (range && anchor) {
    auto from = at(*anchor), to = at(uid);
    if (from != rows.end() && to != rows.end()) {
      if (to < from) std::swap(from, to);
      for (auto i = from; i <= to; ++i) chosen.insert(i->uid);
      return chosen;
    }
  }
  if (!chosen.erase(uid)) chosen.insert(uid);
  return chosen;
}

Click click(const DocRow& row, bool shift, bool control, bool anyChosen) {
  if (shift || control || anyChosen) return Click::choose;
  return row.deletedAt ? Click::nothing : Click::open;
}

std::string excerptLine(const DocRow& row) {
  std::string flat = row.excerpt;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  std::string_view line = text::trimSpaces(flat);
  if (row.title.empty()) {
    // The first sentence is the title: show what follows it, or nothing when it was cut.
    const std::string sentence = row.firstSentence();
    if (sentence.ends_with("\u2026")) {
      line = {};
    } else {
      line = line.substr(text::prefixBytes(line, text::count(sentence)));
      line = text::trimSpaces(line);
    }
  }
  return line.empty() ? t("library.empty_doc") : std::string(line);
}

DaysLeft daysLeft(double deletedAt, double now) {
  const double days = std::ceil((deletedAt + kTrashSeconds - now) / 86'400);
  // A deletion time absurdly far from now (or not a number) is shown as no days left, or as
  // many as a day count can say.
  int64_t whole = 0;
  if (std::isfinite(days) && days >= 1)
    whole = days >= 9.0e15 ? int64_t{9'000'000'000'000'000} : static_cast<int64_t>(days);
  return {whole, whole <= 3};
}

std::optional<std::string> note(DraftsFilter filter, bool rowsEmpty) {
  if (rowsEmpty) return std::nullopt;
  if (filter == DraftsFilter::archived) return t("library.note.archived");
  if (filter == DraftsFilter::trash) return t("library.note.trash");
  return std::nullopt;
}

EmptyState emptyState(DraftsFilter filter, const std::string& query) {
  // The raw query decides: blanks count as a query here.
  if (!query.empty()) return {std::nullopt, t("library.empty.search", {{"q", query}})};
  switch (filter) {
    case DraftsFilter::all:
      return {t("library.empty.title"), t("library.empty.body")};
    case DraftsFilter::pinned:
      return {std::nullopt, t("library.empty.pinned")};
    case DraftsFilter::archived:
      return {std::nullopt, t("library.empty.archived")};
    case DraftsFilter::trash:
      return {std::nullopt, t("library.empty.trash")};
  }
  return {};
}

TabCounts tabCounts(const Library& library) {
  TabCounts counts;
  for (const auto& d : library.docs()) {
    if (d.deletedAt) {
      ++counts.trash;
    } else if (d.archived) {
      ++counts.archived;
    } else {
      ++counts.listed;
      if (d.pinned) ++counts.pinned;
    }
  }
  return counts;
}

std::vector<BulkAction> bulkActions(DraftsFilter filter, const std::vector<DocRow>& chosenRows,
                                    bool hasFolders) {
  std::vector<BulkAction> out;
  switch (filter) {
    case DraftsFilter::all:
    case DraftsFilter::pinned: {
      if (hasFolders) out.push_back(BulkAction::folder);
      const bool allPinned =
          !chosenRows.empty() && std::all_of(chosenRows.begin(), chosenRows.end(),
                                             [](const DocRow& d) { return d.pinned; });
      out.push_back(allPinned ? BulkAction::unpin : BulkAction::pin);
      out.push_back(BulkAction::archive);
      out.push_back(BulkAction::trash);
      break;
    }
    case DraftsFilter::archived:
      out.push_back(BulkAction::unarchive);
      if (hasFolders) out.push_back(BulkAction::folder);
      out.push_back(BulkAction::trash);
      break;
    case DraftsFilter::trash:
      out = {BulkAction::restore, BulkAction::deleteForever};
      break;
  }
  return out;
}

bool offersRemoval(const std::vector<DocRow>& chosenRows) {
  return std::any_of(chosenRows.begin(), chosenRows.end(),
                     [](const DocRow& d) { return d.folder.has_value(); });
}

}  // namespace tvn::DraftsList
