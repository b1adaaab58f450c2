/*
 * Turns the library's drafts into what the drafts page shows. Drafts are picked by filter and
 * folder as pointers, put in order, and, when there is a query, narrowed to the uids a search
 * returns. Lister keeps the picked list, the places of its uids and the last matches between
 * calls; the other functions keep no state. The pointers lead into the library's own list, so they
 * hold only while that list stands, and the overloads taking vectors of rows copy what they
 * return.
 */
#include "model/drafts_list.h"

#include <algorithm>
#include <cmath>

#include "model/l10n.h"
#include "model/library.h"
#include "store/store.h"
#include "store/text.h"

namespace tvn::DraftsList {
namespace {

// The pointers lead into `rows`, so the result must not outlive that vector; the callers here use
// it within one expression.
Refs refsOf(const std::vector<DocRow>& rows) {
  Refs out;
  out.reserve(rows.size());
  for (const auto& d : rows) out.push_back(&d);
  return out;
}

std::vector<DocRow> copies(const Refs& refs) {
  std::vector<DocRow> out;
  out.reserve(refs.size());
  for (const DocRow* d : refs) out.push_back(*d);
  return out;
}

// Archived drafts count as live; isListed is the test that leaves them out.
bool isLive(const DocRow& d) {
  return !d.deletedAt;
}
bool isListed(const DocRow& d) {
  return !d.deletedAt && !d.archived;
}

// The drafts of the library's filter and folder, before any query, in the library's order;
// with `searching`, those a query looks among.
Refs candidates(const Library& library, bool searching) {
  // With no folder chosen, `!folder` lets the drafts of all folders through. The trash passes
  // `inFolder` as false, so it lists its drafts whatever folder is chosen.
  const auto& folder = library.draftsFolder();
  auto pick = [&](auto keep, bool inFolder) {
    Refs out;
    for (const auto& d : library.docs())
      if (keep(d) && (!inFolder || !folder || d.folder == folder)) out.push_back(&d);
    return out;
  };
  switch (library.draftsFilter()) {
    case DraftsFilter::all:
      // A search reaches into the archive too.
      return searching ? pick(isLive, true) : pick(isListed, true);
    // `searching` widens only the `all` filter: a pinned draft that is archived stays out of this
    // one, with or without a query.
    case DraftsFilter::pinned:
      return pick([](const DocRow& d) { return isListed(d) && d.pinned; }, true);
    case DraftsFilter::archived:
      return pick([](const DocRow& d) { return isLive(d) && d.archived; }, true);
    case DraftsFilter::trash:
      return pick([](const DocRow& d) { return d.deletedAt.has_value(); }, false);
  }
  return {};
}

// The drafts in the filter's order: the trash by when they were trashed, the rest by the
// page's order. Stable, so that picking some before or after ordering gives one order.
Refs inOrder(const Library& library, LibrarySort sort, Refs docs) {
  if (library.draftsFilter() != DraftsFilter::trash) return apply(sort, std::move(docs));
  // Latest trashed first; drafts trashed at the same moment keep the library's order.
  std::stable_sort(docs.begin(), docs.end(), [](const DocRow* a, const DocRow* b) {
    return a->deletedAt.value_or(0) > b->deletedAt.value_or(0);
  });
  return docs;
}

}  // namespace

// The store is captured by reference, so the returned function must not outlive it.
Search storeSearch(Store& store) {
  return [&store](std::string_view q, bool trash) {
    return trash ? store.searchTrash(q, kSearchLimit) : store.searchUids(q, kSearchLimit);
  };
}

std::string_view trimQuery(std::string_view query) {
  return text::trimSpaces(query);
}

std::vector<DocRow> rows(const Library& library, const DraftsPage& page, const Search& search) {
  // The temporary Lister lives until the end of this statement, so its list can still be read
  // while the rows are copied.
  return copies(Lister().rows(library, page, search));
}

const Refs& Lister::rows(const Library& library, const DraftsPage& page, const Search& search) {
  const std::string_view q = trimQuery(page.query);
  const bool trash = library.draftsFilter() == DraftsFilter::trash;
  // The key records whether there is a query, not its text. Going from "te" to "tea" keeps
  // ordered_ and at_, while typing the first letter or clearing the field rebuilds them.
  const Key key{library.draftsFilter(), library.draftsFolder(), page.sort, !q.empty(),
                library.docs().data(),  library.docs().size()};
  // Another address or length means another list of drafts, so the old pointers and matches go.
  // The key is then empty, which makes the next test rebuild the list.
  if (key_ && (key_->docs != key.docs || key_->count != key.count)) forget();
  if (key_ != key) {
    // at_ holds places in ordered_, and its keys are views of the uids of those rows, so it cannot
    // outlast the list it was made from.
    at_.clear();
    const auto& folder = library.draftsFolder();
    if (!q.empty())
      ordered_ = candidates(library, true);  // ordered once picked: a query passes few
    else if (folder && !trash && key.filter == DraftsFilter::all &&
             page.sort == LibrarySort::updated)
      ordered_ = library.folderDocRows(*folder);  // a manual folder in the order it was given
    else
      ordered_ = inOrder(library, page.sort, candidates(library, false));
    key_ = key;
  }
  // The last matches are kept here, so clearing "tea" and typing it again does not search twice.
  if (q.empty()) {
    rows_ = ordered_;
    return rows_;
  }
  // The trimmed text is compared, so "tea" and "tea " share one search. A change of folder keeps
  // the matches too, as the search is not given the folder.
  if (!searched_ || searched_->first != q || searched_->second != trash) {
    found_ = search(q, trash);
    searched_.emplace(q, trash);
  }
  // The matches in the list's order; the search's ranking plays no part. They are found by
  // their uids rather than by going through the whole list for each query.
  if (at_.empty()) {
    at_.reserve(ordered_.size());
    for (size_t i = 0; i < ordered_.size(); ++i) at_.emplace(ordered_[i]->uid, i);
  }
  std::vector<size_t> places;
  places.reserve(found_.size());
  // A uid with no place in ordered_, such as a match in another folder, drops out. The search's
  // cap was applied before this, so a folder can show fewer matches than it has.
  for (const auto& uid : found_)
    if (auto at = at_.find(uid); at != at_.end()) places.push_back(at->second);
  // Sorting restores the library's order, on which the stable ordering below relies for ties, and
  // brings duplicates together for unique: 7, 2, 7 becomes 2, 7.
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  Refs matches;
  matches.reserve(places.size());
  for (size_t i : places) matches.push_back(ordered_[i]);
  // While there is a query, a folder's manual order is not used; the matches follow the page's
  // sort.
  rows_ = inOrder(library, page.sort, std::move(matches));
  return rows_;
}

// False before the first list and after `forget`. No row is read, so it can be asked when the
// pointers no longer hold.
bool Lister::current(const Library& library) const {
  return key_ && key_->docs == library.docs().data() && key_->count == library.docs().size();
}

// The picked list and its places stay, so the next query costs a search but no rebuild.
void Lister::forgetMatches() {
  searched_.reset();
  found_.clear();
}

// rows_ is emptied as well, so a reference got earlier from `rows` now shows an empty list.
void Lister::forget() {
  key_.reset();
  at_.clear();
  ordered_.clear();
  searched_.reset();
  found_.clear();
  rows_.clear();
}

Refs chosenRows(const Refs& rows, const std::set<std::string>& chosen) {
  Refs out;
  if (chosen.empty()) return out;
  for (const DocRow* d : rows)
    if (chosen.contains(d->uid)) out.push_back(d);
  return out;
}

std::vector<DocRow> chosenRows(const std::vector<DocRow>& rows,
                               const std::set<std::string>& chosen) {
  return copies(chosenRows(refsOf(rows), chosen));
}

std::vector<std::string> uids(const Refs& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const DocRow* d : rows) out.push_back(d->uid);
  return out;
}

std::vector<std::string> uids(const std::vector<DocRow>& rows) {
  return uids(refsOf(rows));
}

std::set<std::string> choose(const std::vector<DocRow>& rows, std::set<std::string> chosen,
                             const std::optional<std::string>& anchor, const std::string& uid,
                             bool range) {
  return choose(refsOf(rows), std::move(chosen), anchor, uid, range);
}

std::set<std::string> choose(const Refs& rows, std::set<std::string> chosen,
                             const std::optional<std::string>& anchor, const std::string& uid,
                             bool range) {
  auto at = [&](const std::string& u) {
    return std::find_if(rows.begin(), rows.end(), [&](const DocRow* d) { return d->uid == u; });
  };
  // When the anchor or `uid` is not listed, for instance after the filter changed, this falls
  // through to a plain toggle.
  if (range && anchor) {
    auto from = at(*anchor), to = at(uid);
    if (from != rows.end() && to != rows.end()) {
      // The anchor may lie below the clicked row: anchor 5 and click 2 add rows 2 to 5, both ends
      // included. Drafts chosen before stay chosen.
      if (to < from) std::swap(from, to);
      for (auto i = from; i <= to; ++i) chosen.insert((*i)->uid);
      return chosen;
    }
  }
  // erase returns 0 when `uid` was not chosen, and only then is it inserted.
  if (!chosen.erase(uid)) chosen.insert(uid);
  return chosen;
}

// Once anything is chosen, a plain click goes on choosing. A trashed draft can be chosen but not
// opened.
Click click(const DocRow& row, bool shift, bool control, bool anyChosen) {
  if (shift || control || anyChosen) return Click::choose;
  return row.deletedAt ? Click::nothing : Click::open;
}

std::string excerptLine(const DocRow& row) {
  std::string flat = row.excerpt;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  // `line` only views `flat`, so the result is copied on return.
  std::string_view line = text::trimSpaces(flat);
  if (row.title.empty()) {
    // The first sentence is the title: show what follows it, or nothing when it was cut.
    const std::string sentence = row.firstSentence();
    if (sentence.ends_with("\u2026")) {
      line = {};
    } else {
      // substr takes bytes, so the sentence's count is first turned into a length in bytes of
      // `line`. This relies on the sentence standing at the start of the trimmed excerpt.
      line = line.substr(text::prefixBytes(line, text::count(sentence)));
      line = text::trimSpaces(line);
    }
  }
  return line.empty() ? t("library.empty_doc") : std::string(line);
}

DaysLeft daysLeft(double deletedAt, double now) {
  // Rounded up, so a part of a day counts as one: just trashed gives 2'592'000 / 86'400 = 30, and
  // 29.5 days later 0.5 becomes 1.
  const double days = std::ceil((deletedAt + kTrashSeconds - now) / 86'400);
  // A deletion time absurdly far from now (or not a number) is shown as no days left, or as
  // many as a day count can say.
  int64_t whole = 0;
  // Casting a double that does not fit int64_t is undefined, hence the finite test and the cap
  // before the cast. Overdue drafts stay at 0, which is urgent too.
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
    // The trash is tested first, so a trashed draft counts only there even if it is archived or
    // pinned. Pinned drafts are also part of `listed`.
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

std::vector<BulkAction> bulkActions(DraftsFilter filter, const Refs& chosenRows, bool hasFolders) {
  std::vector<BulkAction> out;
  switch (filter) {
    case DraftsFilter::all:
    case DraftsFilter::pinned: {
      if (hasFolders) out.push_back(BulkAction::folder);
      // all_of is true for an empty range, so the empty choice is ruled out first. A mixed choice,
      // say two pinned of three, offers pin.
      const bool allPinned =
          !chosenRows.empty() && std::all_of(chosenRows.begin(), chosenRows.end(),
                                             [](const DocRow* d) { return d->pinned; });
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

// One draft in a folder is enough; an empty choice offers nothing.
bool offersRemoval(const Refs& chosenRows) {
  return std::any_of(chosenRows.begin(), chosenRows.end(),
                     [](const DocRow* d) { return d->folder.has_value(); });
}

}  // namespace tvn::DraftsList
