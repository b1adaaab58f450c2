// The drafts page's lists without a display: which drafts each filter, folder, query and
// order lists, the chosen ones among them, choosing with the pointer, and the small texts
// and button sets derived from them.
#include "model/drafts_list.h"

#include <gtest/gtest.h>

#include <limits>

#include "library_fixture.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using testing::uid;

// A library of drafts a to h with their states set through SQL, changed in the order h
// (newest) to a (oldest) so the model's list order is "hgfedcba".
class DraftsListTest : public ::testing::Test {
 protected:
  // English is fixed because title collation and the fallback texts depend on the language. The
  // change times run from 1000 for a to 1070 for h. Nothing is settled here: each test first
  // writes its own states and then calls shelf.settle() before it lists anything.
  void SetUp() override {
    L10n::use("en");
    for (char c = 'a'; c <= 'h'; ++c) shelf.add(c, 1000 + (c - 'a') * 10);
    shelf.folder('x', "Work", 1);
    shelf.folder('y', "Manual", 2, true);
  }
  // The language is set through static calls and is not tied to the fixture, so it has to be put
  // back for the tests that follow.
  void TearDown() override { L10n::reset(); }

  // The assignments go into the statement unescaped, so a value containing a single quote would
  // break the SQL. The row is written past the model, which is why tests call this before
  // shelf.settle().
  void set(char letter, const std::string& assignments) {
    shelf.exec("UPDATE docs SET " + assignments + " WHERE uid = '" + uid(letter) + "'");
  }
  // The key decides the place inside a manual folder, lowest first: g with 1 and h with 2 list as
  // "gh". Leave it at 0 where the order in the folder is not under test.
  void file(char letter, char folder, int64_t key = 0) {
    set(letter, "folder = '" + uid(folder) + "', folder_rank = " + std::to_string(key) +
                    ", folder_rank_clock = 9, folder_clock = 1");
  }

  // The page carries only the query and the order. The filter and the folder are read from the
  // library's own fields, so a test must set those before calling this. Each call builds the list
  // anew and keeps nothing between calls.
  std::string listed(const DraftsPage& page) {
    return testing::Library::letters(
        DraftsList::rows(shelf.model->library, page, DraftsList::storeSearch(*shelf.model->store)));
  }

  // GoogleTest constructs a new fixture for each test, so drafts and SQL changes made in one test
  // do not reach the next.
  testing::Library shelf;
};

TEST_F(DraftsListTest, EachFilterFolderQueryAndOrderListsItsDrafts) {
  // a archived, b trashed first, c trashed later, d pinned, e pinned and in Work, f in Work,
  // g and h in the manual folder with g first.
  set('a', "archived = 1, title = 'Archived harbour'");
  set('b', "deleted_at = 500");
  set('c', "deleted_at = 900");
  set('d', "starred = 1, words = 50");
  set('e', "starred = 1, words = 50");
  // Only e is both pinned and in Work: d is pinned but unfiled, and f is filed but not pinned.
  // That lets the case of pinned within a folder tell the two conditions apart.
  file('e', 'x');
  file('f', 'x');
  // The keys run against the change times. By change h comes before g, so "gh" can only come from
  // the keys, and "hg" shows that another order overrides them.
  file('g', 'y', 1);
  file('h', 'y', 2);
  set('f', "title = 'Harbour notes', plain = 'tide tables'");
  set('b', "title = 'Old harbour', plain = 'gulls'");
  shelf.settle();

  // An empty folder means no folder is selected. The expected string gives the listed drafts from
  // top to bottom, so it checks both membership and order.
  struct Case {
    const char* name;
    DraftsFilter filter;
    std::optional<char> folder;
    std::string query;
    LibrarySort sort;
    std::string expected;
  };
  // The text "harbour" is in the titles of a, b and f; b is in the trash, so the live query gives
  // "fa", newest change first. In the trash c was deleted at 900 and b at 500, hence "cb" even
  // though a folder and the title order are set. Pinned d and e both have 50 words, so the tie
  // falls back to list order, "ed".
  const Case cases[] = {
      {"all hides archived and trashed", DraftsFilter::all, {}, "", LibrarySort::updated, "hgfed"},
      {"a manual folder keeps its order", DraftsFilter::all, 'y', "", LibrarySort::updated, "gh"},
      {"another order sorts the folder", DraftsFilter::all, 'y', "", LibrarySort::created, "hg"},
      {"a query reaches archived drafts",
       DraftsFilter::all,
       {},
       "harbour",
       LibrarySort::updated,
       "fa"},
      {"a query inside a folder", DraftsFilter::all, 'x', "harbour", LibrarySort::updated, "f"},
      {"blanks are no query", DraftsFilter::all, {}, " \t\u3000", LibrarySort::updated, "hgfed"},
      {"line breaks are a query that finds nothing",
       DraftsFilter::all,
       {},
       "\n\n",
       LibrarySort::updated,
       ""},
      {"pinned, equal words keep list order",
       DraftsFilter::pinned,
       {},
       "",
       LibrarySort::words,
       "ed"},
      {"pinned within a folder", DraftsFilter::pinned, 'x', "", LibrarySort::updated, "e"},
      {"archived", DraftsFilter::archived, {}, "", LibrarySort::updated, "a"},
      {"a folder no draft carries", DraftsFilter::archived, 'x', "", LibrarySort::updated, ""},
      {"trash: newest deletion first, folder and order ignored", DraftsFilter::trash, 'x', "",
       LibrarySort::title, "cb"},
      {"trash search finds trashed drafts by text",
       DraftsFilter::trash,
       {},
       "gulls",
       LibrarySort::updated,
       "b"},
      {"trash search by a short title match",
       DraftsFilter::trash,
       {},
       "Ol",
       LibrarySort::updated,
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shelf.model->library.draftsFilter = c.filter;
    // Both fields keep their value from one case to the next, so the folder must be cleared
    // explicitly when a case has none; otherwise the previous case's folder would still narrow the
    // list.
    shelf.model->library.draftsFolder =
        c.folder ? std::optional<std::string>(uid(*c.folder)) : std::nullopt;
    EXPECT_EQ(listed({c.query, c.sort}), c.expected);
  }
}

// The expected "gchdbafe" reads: apple (g, c), Ápple (h), Banana (d), Chapter 9 (b), chapter 10
// (a), New draft (f), Zebra crossing (e). Comparing character by character would put "10" before
// "9".
TEST_F(DraftsListTest, TitlesCollateByLanguageIgnoringCaseWithNumbersByValue) {
  set('a', "title = 'chapter 10'");
  set('b', "title = 'Chapter 9'");
  set('c', "title = 'apple'");
  set('d', "title = 'Banana'");
  // Untitled: by first sentence, then by the new-draft text.
  set('e', "title = '', excerpt = 'Zebra crossing. More.'");
  set('f', "title = '', excerpt = ''");
  set('g', "title = 'apple'");  // ties with c: the newer change (g) stays first
  set('h', "title = 'Ápple'");  // an accent is a secondary difference: after "apple"
  shelf.settle();
  EXPECT_EQ(listed({"", LibrarySort::title}), "gchdbafe");
  // Guards the assumption behind f's place above: if the wording changed, the expected order would
  // have to be worked out again.
  EXPECT_EQ(t("editor.new"), "New draft");  // f sorts as "New draft", between Chapter and Zebra
}

// For creation, a and c tie at 30 and c is the newer change, so c, a, then b at 10. For words, c
// and b tie at 7 and a has 5, so c, b, a.
TEST_F(DraftsListTest, CreatedAndWordOrdersAreDescendingAndStable) {
  set('a', "created_at = 30, words = 5");
  set('b', "created_at = 10, words = 7");
  set('c', "created_at = 30, words = 7");
  // Archives d to h, so the live list holds just the three drafts with known values. The
  // comparison relies on the uids sorting like their letters.
  shelf.exec("UPDATE docs SET archived = 1 WHERE uid > '" + uid('c') + "'");
  shelf.settle();
  EXPECT_EQ(listed({"", LibrarySort::created}), "cab");
  EXPECT_EQ(listed({"", LibrarySort::words}), "cba");
}

// A list kept while the query is typed lists what a fresh one lists at every step, and runs
// the store's search only for a query it has not just run.
TEST_F(DraftsListTest, AListKeptWhileTypingListsAsAFreshOneAndSearchesOnlyNewQueries) {
  set('a', "archived = 1, title = 'Archived harbour'");
  set('b', "deleted_at = 500, title = 'Old harbour'");
  set('c', "deleted_at = 900, title = 'Harbour wall'");
  set('f', "title = 'Harbour notes', words = 9");
  set('g', "title = 'harbour log', words = 3");
  file('f', 'x');
  file('g', 'y', 2);
  file('h', 'y', 1);
  shelf.settle();
  int searches = 0;
  const auto store = DraftsList::storeSearch(*shelf.model->store);
  // Wraps the real store search, so the kept list sees true answers while its searches are
  // counted. The comparison through listed() uses a search of its own and does not add to the
  // count.
  const DraftsList::Search counted = [&](std::string_view q, bool trash) {
    ++searches;
    return store(q, trash);
  };
  using F = DraftsFilter;
  using S = LibrarySort;
  // The number of searches is a running total since the first step, not a count for the step
  // alone. Adding or removing a step that searches shifts the numbers of all later ones.
  struct Step {
    const char* name;
    F filter;
    std::optional<char> folder;
    std::string query;
    S sort;
    bool forget;
    std::string expected;
    int searches;  // run so far
  };
  // The order of the steps matters, since each starts from what the list kept of the one before.
  // "harb " and a tab before "harb" stay at 2 searches because surrounding blanks do not make a
  // new query. Going to the trash makes 3, and coming back makes 4: only the last search is kept,
  // not one for each side.
  const Step steps[] = {
      {"no query", F::all, {}, "", S::updated, false, "hgfed", 0},
      {"a first letter", F::all, {}, "ha", S::updated, false, "gfa", 1},
      {"more letters", F::all, {}, "harb", S::updated, false, "gfa", 2},
      {"a trailing space is the same query", F::all, {}, "harb ", S::updated, false, "gfa", 2},
      {"so is a leading tab", F::all, {}, "\tharb", S::updated, false, "gfa", 2},
      {"another order orders the same matches", F::all, {}, "harb", S::words, false, "fga", 2},
      {"by title", F::all, {}, "harb", S::title, false, "agf", 2},
      {"a folder picks among them", F::all, 'y', "harb", S::updated, false, "g", 2},
      {"the trash is searched apart", F::trash, {}, "harb", S::updated, false, "cb", 3},
      {"and so are the live drafts again", F::all, {}, "harb", S::updated, false, "gfa", 4},
      {"forgotten, the query is searched again", F::all, {}, "harb", S::updated, true, "gfa", 5},
      {"an emptied query", F::all, {}, "", S::words, false, "fhged", 5},
      {"a manual folder in its order", F::all, 'y', "", S::updated, false, "hg", 5},
  };
  // One lister serves all steps; a new one in each turn of the loop would have nothing to reuse,
  // and the counts would rise.
  DraftsList::Lister lister;
  auto letters = [](const DraftsList::Refs& rows) { return testing::Library::letters(rows); };
  Library& library = shelf.model->library;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    library.draftsFilter = step.filter;
    library.draftsFolder =
        step.folder ? std::optional<std::string>(uid(*step.folder)) : std::nullopt;
    // Forgetting comes before the rows are asked for, so that this same step has to search again
    // although its query and filter are unchanged.
    if (step.forget) lister.forget();
    EXPECT_EQ(letters(lister.rows(library, {step.query, step.sort}, counted)), step.expected);
    // The fresh list is held to the same expectation, which shows that reuse changes the cost and
    // not the result.
    EXPECT_EQ(listed({step.query, step.sort}), step.expected);
    EXPECT_EQ(searches, step.searches);
  }

  // A new list of drafts is noticed without being told: the kept list never points into the
  // list that went.
  library.draftsFolder = std::nullopt;
  // Still current although the folder has just changed from the manual one to none: this asks only
  // about the list of drafts the kept rows point into, not about the filter, folder or query.
  EXPECT_TRUE(lister.current(library));
  // This is a copy, so erasing h from it leaves the library's list, and the rows pointing into it,
  // untouched until the assignment below replaces that list.
  auto fewer = library.docs();
  std::erase_if(fewer, [](const DocRow& d) { return d.uid == uid('h'); });
  library.docs = std::move(fewer);
  EXPECT_FALSE(lister.current(library));
  // Asking for rows is enough to recover: the list is rebuilt from the new drafts, without h, and
  // counts as current again afterwards.
  EXPECT_EQ(letters(lister.rows(library, {"", S::updated}, counted)), "gfed");
  EXPECT_TRUE(lister.current(library));
}

TEST_F(DraftsListTest, ASearchPassesAtMostTwoHundredDrafts) {
  // With the fixture's 8 drafts this makes 238. The search stops at 200 of the 230 matches, while
  // the list without a query has no such limit and shows all 238.
  for (int i = 0; i < 230; ++i)
    shelf.model->store->createDoc(Store::newUid(), "Lighthouse " + std::to_string(i), "{}",
                                  "keeper", 1, std::nullopt);
  shelf.settle();
  const auto rows = DraftsList::rows(shelf.model->library, {"lighthouse", LibrarySort::updated},
                                     DraftsList::storeSearch(*shelf.model->store));
  EXPECT_EQ(rows.size(), 200u);
  EXPECT_EQ(DraftsList::rows(shelf.model->library, {"", LibrarySort::updated},
                             DraftsList::storeSearch(*shelf.model->store))
                .size(),
            238u);
}

// The result takes its order from the rows, not from the set: b, d and g come back as "gdb". A
// chosen uid that is not among the rows is dropped silently.
TEST_F(DraftsListTest, ChosenRowsFollowTheListAndLeaveOutOthers) {
  shelf.settle();
  const auto rows =
      DraftsList::rows(shelf.model->library, {}, DraftsList::storeSearch(*shelf.model->store));
  const std::set<std::string> chosen = {uid('b'), uid('g'), uid('d'), "zzzzzzzzzzzz"};
  EXPECT_EQ(testing::Library::letters(DraftsList::chosenRows(rows, chosen)), "gdb");
  EXPECT_TRUE(DraftsList::chosenRows(rows, {}).empty());
}

// Choosing needs only the uids and their order, so these rows carry nothing else and no model is
// required.
std::vector<DocRow> plainRows(const std::string& letters) {
  std::vector<DocRow> rows;
  for (char c : letters) rows.push_back({.uid = uid(c)});
  return rows;
}

// Looks up just the letters named in the order string, and returns them in that order. A chosen
// uid outside it would go unnoticed, so callers pass every letter they use.
std::string letters(const std::set<std::string>& chosen, const std::string& order) {
  std::string out;
  for (char c : order)
    if (chosen.contains(uid(c))) out += c;
  return out;
}

TEST(DraftsChoose, TogglesOrAddsRangesFromTheAnchor) {
  const auto rows = plainRows("abcdef");
  struct Case {
    const char* name;
    std::string chosen;
    std::optional<char> anchor;
    char clicked;
    bool range;
    std::string expected;
  };
  // A range includes both ends and only adds. With a chosen, anchor b and a click on d, the range
  // b, c, d joins a to give "abcd". Without an anchor, or with one no longer among the rows (z),
  // there is no range to span and the click toggles that single draft.
  const Case cases[] = {
      {"toggle on", "", {}, 'c', false, "c"},
      {"toggle off", "ce", 'e', 'c', false, "e"},
      {"range without anchor toggles", "", {}, 'd', true, "d"},
      {"range with a gone anchor toggles", "b", 'z', 'd', true, "bd"},
      {"range downwards keeps others", "a", 'b', 'd', true, "abcd"},
      {"range upwards", "", 'e', 'c', true, "cde"},
      {"range on the anchor itself chooses it", "", 'c', 'c', true, "c"},
      {"range on a chosen anchor never unchooses", "c", 'c', 'c', true, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<std::string> chosen;
    for (char l : c.chosen) chosen.insert(uid(l));
    auto anchor = c.anchor ? std::optional<std::string>(uid(*c.anchor)) : std::nullopt;
    EXPECT_EQ(letters(DraftsList::choose(rows, chosen, anchor, uid(c.clicked), c.range), "abcdef"),
              c.expected);
  }
}

// Each of the three flags is tried alone, and each turns the click into choosing, for a trashed
// draft as well as a live one. With none set, a live draft opens and a trashed one does nothing.
// The deletion time is what marks a draft as trashed.
TEST(DraftsClick, OpensLiveDraftsOnlyWhileNothingIsChosen) {
  DocRow live{.uid = uid('a')};
  DocRow trashed{.uid = uid('b'), .deletedAt = 5.0};
  using C = DraftsList::Click;
  EXPECT_EQ(DraftsList::click(live, false, false, false), C::open);
  EXPECT_EQ(DraftsList::click(trashed, false, false, false), C::nothing);
  EXPECT_EQ(DraftsList::click(live, false, false, true), C::choose);
  EXPECT_EQ(DraftsList::click(trashed, true, false, false), C::choose);
  EXPECT_EQ(DraftsList::click(live, false, true, false), C::choose);
}

TEST(DraftsRowText, TheSecondLineLeavesOutWhatServesAsTitle) {
  L10n::use("en");
  struct Case {
    std::string title, excerpt, expected;
  };
  // Without a title the first sentence stands in for it, so "Short one." is dropped and the rest
  // is shown with its line break turned into a space. If nothing is left, or only blanks are, the
  // line reads "Empty draft". The long first sentence also leads there, even though "Next."
  // follows it.
  const Case cases[] = {
      {"Title", "First line\nsecond line ", "First line second line"},
      {"", "Short one. And the rest\nof it.", "And the rest of it."},
      {"", "Short one.", "Empty draft"},
      {"", "A first sentence that runs on for far longer than forty characters. Next.",
       "Empty draft"},
      {"Title", "  \t ", "Empty draft"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.excerpt);
    EXPECT_EQ(DraftsList::excerptLine({.title = c.title, .excerpt = c.excerpt}), c.expected);
  }
  L10n::reset();
}

TEST(DraftsRowText, DaysLeftInTheTrashRoundUpAndTurnUrgentAtThree) {
  // Times are in seconds. Now is put at day 100 so that every deletion time counted back from it
  // stays positive.
  const double day = 86'400, now = 100 * day;
  struct Case {
    double deletedAt;
    DraftsList::DaysLeft expected;
  };
  // The count starts from 30 days. One second short of 30 days still rounds up to 1, and anything
  // older stays at 0 instead of going negative. A time that is not a number counts as 0 and
  // urgent. The huge time stops at a fixed bound, because converting a double beyond an integer's
  // range is undefined in C++.
  const Case cases[] = {
      {now, {30, false}},
      {now - 26 * day, {4, false}},
      {now - 27 * day, {3, true}},
      {now - 30 * day + 1, {1, true}},
      {now - 30 * day, {0, true}},
      {now - 45 * day, {0, true}},
      {std::numeric_limits<double>::quiet_NaN(), {0, true}},
      {1e300, {9'000'000'000'000'000, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deletedAt);
    EXPECT_EQ(DraftsList::daysLeft(c.deletedAt, now), c.expected);
  }
}

TEST(DraftsPageText, NoteAndEmptyStateFollowFilterAndRawQuery) {
  L10n::use("en");
  using F = DraftsFilter;
  EXPECT_EQ(DraftsList::note(F::archived, false), t("library.note.archived"));
  EXPECT_EQ(DraftsList::note(F::trash, false), t("library.note.trash"));
  EXPECT_EQ(DraftsList::note(F::trash, true), std::nullopt);
  EXPECT_EQ(DraftsList::note(F::all, false), std::nullopt);
  using E = DraftsList::EmptyState;
  // Only the filter for all drafts has a title above its text; the other filters leave it out.
  EXPECT_EQ(DraftsList::emptyState(F::all, ""),
            (E{t("library.empty.title"), t("library.empty.body")}));
  EXPECT_EQ(DraftsList::emptyState(F::pinned, ""), (E{std::nullopt, t("library.empty.pinned")}));
  EXPECT_EQ(DraftsList::emptyState(F::archived, ""),
            (E{std::nullopt, t("library.empty.archived")}));
  EXPECT_EQ(DraftsList::emptyState(F::trash, ""), (E{std::nullopt, t("library.empty.trash")}));
  // Blanks are a query here, shown as typed.
  EXPECT_EQ(DraftsList::emptyState(F::all, "  "), (E{std::nullopt, "No drafts match “  ”."}));
  L10n::reset();
}

TEST(DraftsBulkBar, OffersTheFilterActionsInOrder) {
  using A = DraftsList::BulkAction;
  using F = DraftsFilter;
  DocRow pinned{.uid = uid('a'), .pinned = true};
  DocRow plain{.uid = uid('b')};
  DocRow filed{.uid = uid('c'), .folder = uid('z')};  // a folder that may not exist
  // Under this filter a mixed choice offers pin, and so does an empty one, while the pinned draft
  // under its own filter offers unpin. The last argument adds the folder action, except in the
  // trash, where it makes no difference.
  EXPECT_EQ(DraftsList::bulkActions(F::all, {&pinned, &plain}, true),
            (std::vector<A>{A::folder, A::pin, A::archive, A::trash}));
  EXPECT_EQ(DraftsList::bulkActions(F::pinned, {&pinned}, false),
            (std::vector<A>{A::unpin, A::archive, A::trash}));
  EXPECT_EQ(DraftsList::bulkActions(F::all, {}, false),
            (std::vector<A>{A::pin, A::archive, A::trash}));
  EXPECT_EQ(DraftsList::bulkActions(F::archived, {&plain}, true),
            (std::vector<A>{A::unarchive, A::folder, A::trash}));
  EXPECT_EQ(DraftsList::bulkActions(F::trash, {&plain}, true),
            (std::vector<A>{A::restore, A::deleteForever}));
  // One filed draft among the chosen is enough. The rows are all that is passed, so whether the
  // folder still exists cannot play a part.
  EXPECT_FALSE(DraftsList::offersRemoval({&pinned, &plain}));
  EXPECT_TRUE(DraftsList::offersRemoval({&plain, &filed}));
}

TEST_F(DraftsListTest, TabCountsIgnoreFolderAndQuery) {
  set('a', "archived = 1");
  set('b', "deleted_at = 5");
  set('c', "deleted_at = 6, starred = 1");
  set('d', "starred = 1");
  shelf.settle();
  // No draft is in this folder, so counts that followed it would all be 0. Listed are d to h, 5
  // drafts; c is starred but trashed, so it counts for the trash and leaves d as the only pinned
  // one.
  shelf.model->library.draftsFolder = uid('x');
  EXPECT_EQ(DraftsList::tabCounts(shelf.model->library),
            (DraftsList::TabCounts{.listed = 5, .pinned = 1, .archived = 1, .trash = 2}));
}

}  // namespace
}  // namespace tvn
