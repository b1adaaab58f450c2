// What the drafts page shows, as pure functions of the library's lists and the page's own
// state: the listed drafts and the chosen ones among them, choosing with the pointer, the
// second line and time column of a row, the note and empty state, the bulk bar's actions.
// The page widget only turns these into pixels; tests read them without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/library_sort.h"
#include "model/state_types.h"
#include "store/rows.h"

namespace tvn {

class Library;
class Store;

// The page's own state that the list depends on; it starts afresh with each new page.
struct DraftsPage {
  std::string query;
  LibrarySort sort = LibrarySort::updated;
};

namespace DraftsList {

// At most this many drafts pass a search.
inline constexpr int64_t kSearchLimit = 200;
// Days a draft stays in the trash before it is purged.
inline constexpr double kTrashSeconds = 2'592'000;

// The uids of the drafts matching a trimmed, non-empty query: among the live drafts, or
// with `trash` among the drafts in the trash.
using Search = std::function<std::vector<std::string>(std::string_view q, bool trash)>;
// The store's matches, each capped at kSearchLimit.
Search storeSearch(Store& store);

// The query without the Unicode space separators and tabs at either end; line breaks stay.
std::string_view trimQuery(std::string_view query);

// Drafts held by pointer into the library's `docs`, valid until it changes.
using Refs = std::vector<const DocRow*>;

// The drafts the page lists for the library's filter and folder, the query and the order.
std::vector<DocRow> rows(const Library& library, const DraftsPage& page, const Search& search);

// The same list as `rows`, held by pointer and kept from one call to the next for a page
// whose query changes as it is typed. What a query does not change is kept: the drafts of
// the filter and folder, which a query only picks from (and orders the few it picks); and
// the matches of the last query, which a query trimmed to the same text takes again without
// searching. `forget` drops both; call it whenever the library's drafts or folders change (a
// new list of drafts is noticed without it, a list changed in place is not).
class Lister {
 public:
  const Refs& rows(const Library& library, const DraftsPage& page, const Search& search);
  void forget();
  // Drops only the matches of the last query: the next call searches again, for a query
  // whose answer may have changed.
  void forgetMatches();
  // Whether the last list was made from the library's present list of drafts, so that its
  // pointers hold.
  bool current(const Library& library) const;

 private:
  struct Key {
    DraftsFilter filter = DraftsFilter::all;
    std::optional<std::string> folder;
    LibrarySort sort = LibrarySort::updated;
    bool searching = false;
    const DocRow* docs = nullptr;
    size_t count = 0;
    bool operator==(const Key&) const = default;
  };
  std::optional<Key> key_;
  Refs ordered_;
  // Where each uid is in ordered_, made with the first query that picks from it.
  std::unordered_map<std::string_view, size_t> at_;
  // The last search: its trimmed query, whether it was among the trashed drafts, its matches.
  std::optional<std::pair<std::string, bool>> searched_;
  std::vector<std::string> found_;
  Refs rows_;
};

// The drafts of `rows`, in order, whose uid is chosen.
Refs chosenRows(const Refs& rows, const std::set<std::string>& chosen);
std::vector<DocRow> chosenRows(const std::vector<DocRow>& rows,
                               const std::set<std::string>& chosen);
std::vector<std::string> uids(const Refs& rows);
std::vector<std::string> uids(const std::vector<DocRow>& rows);

// The choice after choosing `uid`: with `range` and an anchor both in `rows`, everything
// between them is added; otherwise `uid` is toggled.
std::set<std::string> choose(const Refs& rows, std::set<std::string> chosen,
                             const std::optional<std::string>& anchor, const std::string& uid,
                             bool range);
std::set<std::string> choose(const std::vector<DocRow>& rows, std::set<std::string> chosen,
                             const std::optional<std::string>& anchor, const std::string& uid,
                             bool range);

// What a click on a row does, by the modifiers held and whether anything is chosen.
enum class Click { open, nothing, choose };
Click click(const DocRow& row, bool shift, bool control, bool anyChosen);

// The row's second line: the excerpt, less what serves as title; "library.empty_doc" when
// nothing is left.
std::string excerptLine(const DocRow& row);

// Whole days before a trashed draft is purged, never below 0; `urgent` for 3 days or less.
struct DaysLeft {
  int64_t days = 0;
  bool urgent = false;
  bool operator==(const DaysLeft&) const = default;
};
DaysLeft daysLeft(double deletedAt, double now);

// The line under the filter bar, for the archive and the trash while they list drafts.
std::optional<std::string> note(DraftsFilter filter, bool rowsEmpty);

// What the page shows instead of an empty list.
struct EmptyState {
  std::optional<std::string> title;
  std::string body;
  bool operator==(const EmptyState&) const = default;
};
EmptyState emptyState(DraftsFilter filter, const std::string& query);

// The numbers of the header and beside the filter tabs; none of them depends on the folder or the
// query.
struct TabCounts {
  int64_t listed = 0;  // live and unarchived: the header's number
  int64_t pinned = 0;
  int64_t archived = 0;
  int64_t trash = 0;
  bool operator==(const TabCounts&) const = default;
};
TabCounts tabCounts(const Library& library);

// The buttons of the bulk bar, in order, for the filter and the chosen drafts of the list.
enum class BulkAction { folder, pin, unpin, archive, unarchive, trash, restore, deleteForever };
std::vector<BulkAction> bulkActions(DraftsFilter filter, const Refs& chosenRows, bool hasFolders);
// Whether the bar's folder menu offers taking the drafts out of their folders.
bool offersRemoval(const Refs& chosenRows);

}  // namespace DraftsList
}  // namespace tvn
