// The sidebar's rows as the model lists them: groups open and closed, empty groups, the drop
// rows of a drag, folders in their order with their drafts; the drop position rules; and the
// entries of a draft's menu in each state.
#include <gtest/gtest.h>

#include <functional>

#include "library_fixture.h"
#include "model/l10n.h"
#include "model/sidebar_rows.h"

namespace tvn {
namespace {

using testing::Library;
using testing::uid;

// An empty title means the default one, so a test that needs a draft without a title has to clear
// the field afterwards.
DocRow doc(char letter, std::string title = {}) {
  DocRow row;
  row.uid = uid(letter);
  row.title = title.empty() ? std::string("Draft ") + letter : title;
  return row;
}

// The rows in short: "nav:new", "drop:pin", "head:pinned", "head:folders-", a closed header,
// "folder:x" / "folder:x-" (closed), "doc:pinned:a", "drop:folder:x", and so on.
std::string outline(const std::vector<SidebarRow>& rows) {
  // Uids are cut to their first letter, except in drop rows, whose ids are used whole; that is why
  // the expected text has uid('y') in it.
  std::string out;
  for (const auto& r : rows) {
    std::string part;
    switch (r.kind) {
      case SidebarRow::Kind::nav:
        part = r.id;
        break;
      case SidebarRow::Kind::drop:
        part = r.id;
        break;
      case SidebarRow::Kind::head:
        // Only a "-" at the very end marks a closed header. The one in "head:recent-drop" belongs
        // to the row's id.
        part = r.id + (r.open ? "" : "-");
        break;
      case SidebarRow::Kind::folder:
        part = "folder:" + r.uid.substr(0, 1) + (r.open ? "" : "-");
        break;
      case SidebarRow::Kind::doc: {
        const std::string group = r.group.kind == SideGroup::Kind::pinned ? "pinned"
                                  : r.group.kind == SideGroup::Kind::recent
                                      ? "recent"
                                      : r.group.folder.substr(0, 1);
        part = "doc:" + group + ":" + r.uid.substr(0, 1);
        break;
      }
    }
    out += (out.empty() ? "" : " ") + part;
  }
  return out;
}

// These four rows open every list below, and the folders' header is there in each case too, even
// without a folder.
const std::string kNav = "nav:new nav:drafts nav:log nav:templates";

class SidebarRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { L10n::use("en"); }
  void TearDown() override { L10n::reset(); }
};

TEST_F(SidebarRowsTest, GroupsFoldersAndDragRows) {
  SidebarInput full;
  full.pinned = {doc('a'), doc('b')};
  // The second folder has no name and no entry in folderDocs: it tests both the substitute title
  // and the drop row of an empty folder.
  full.folders = {{uid('x'), "Work", 1, false}, {uid('y'), "", 2, true}, {uid('z'), "Z", 3, false}};
  full.folderDocs[uid('x')] = {doc('c'), doc('d')};
  full.folderDocs[uid('z')] = {doc('e')};
  full.recent = {doc('f'), doc('g')};
  // Far more than the drafts given here: the drafts row shows this number and does not count the
  // rows.
  full.listedCount = 1234;

  struct Case {
    const char* name;
    std::function<void(SidebarInput&)> change;
    std::string rows;
  };
  const Case cases[] = {
      {"nothing at all", [](SidebarInput& in) { in = {}; }, kNav + " head:folders"},
      {"all open", [](SidebarInput&) {},
       kNav +
           " head:pinned doc:pinned:a doc:pinned:b head:folders folder:x doc:x:c doc:x:d "
           "folder:y drop:folder:" +
           uid('y') +
           " folder:z doc:z:e head:recent doc:recent:f "
           "doc:recent:g"},
      {"groups closed",
       [](SidebarInput& in) {
         // The headers stay, but everything below them goes, the folders included.
         in.closedGroups = {"pinned", "folders", "recent"};
       },
       kNav + " head:pinned- head:folders- head:recent-"},
      {"folders closed, the empty one too",
       [](SidebarInput& in) {
         // An empty folder loses its drop row once it is closed; open, it has one even without a
         // drag.
         in.closedFolders = {uid('x'), uid('y')};
       },
       kNav + " head:pinned doc:pinned:a doc:pinned:b head:folders folder:x- folder:y- folder:z "
              "doc:z:e head:recent doc:recent:f doc:recent:g"},
      {"a drag while nothing is pinned and recent is empty",
       [](SidebarInput& in) {
         // With nothing pinned the drag needs a row to drop on for pinning, and the empty recent
         // group returns as a header with a drop row, since the draft comes from a folder.
         in.pinned.clear();
         in.recent.clear();
         in.folders.resize(1);
         in.dragging = true;
         in.dragFrom = {SideGroup::Kind::folder, uid('x')};
       },
       kNav + " drop:pin head:folders folder:x doc:x:c doc:x:d head:recent-drop drop:recent"},
      {"a drag from recent offers no recent drop row",
       [](SidebarInput& in) {
         // The draft is already in recent, so dropping it there would change nothing. The pinned
         // drafts are kept here, so no pin row is needed either.
         in.recent.clear();
         in.folders.clear();
         in.dragging = true;
         in.dragFrom = {SideGroup::Kind::recent, {}};
       },
       kNav + " head:pinned doc:pinned:a doc:pinned:b head:folders"},
      {"no drop rows without a drag",
       [](SidebarInput& in) {
         in.pinned.clear();
         in.recent.clear();
         in.folders.clear();
       },
       kNav + " head:folders"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy, so no change carries over to the next.
    SidebarInput in = full;
    c.change(in);
    EXPECT_EQ(outline(sidebarRows(in)), c.rows);
  }

  auto rows = sidebarRows(full);
  EXPECT_EQ(rows[1].meta, "1,234") << "the drafts row counts the listed drafts";
  EXPECT_EQ(rows[0].accel, "<Control>n");
  auto folderY =
      std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.id == "folder:" + uid('y'); });
  // The folder without a name shows the translated substitute.
  EXPECT_EQ(folderY->title, t("app.folder.untitled"));
  EXPECT_EQ(folderY->meta, "0");
  EXPECT_TRUE(folderY->manual);
  // The row right after the empty folder is its drop row.
  EXPECT_EQ(std::next(folderY)->drop, SidebarRow::DropAction::intoFolder);
  EXPECT_TRUE(std::next(folderY)->indent);

  SidebarInput closed = full;
  closed.closedGroups = {"pinned", "folders", "recent"};
  rows = sidebarRows(closed);
  // Rows 0 to 3 are the navigation, so 4 is the pinned header with its two drafts and 5 the
  // folders' header with three folders.
  EXPECT_EQ(rows[4].meta, "· 2") << "a folded group shows its count";
  EXPECT_EQ(rows[5].meta, "· 3");
  EXPECT_EQ(sidebarRows(full)[4].meta, "") << "an open one does not";

  SidebarInput renaming = full;
  renaming.renamingFolder = uid('z');
  // Exactly one row is being renamed: the folder itself, and not the draft inside it.
  for (const auto& r : sidebarRows(renaming))
    EXPECT_EQ(r.renaming, r.kind == SidebarRow::Kind::folder && r.uid == uid('z'));
}

// The first rows of a list, made alone for a sidebar's first frame, are the whole list's
// first rows, keys and all, wherever the cut falls: in the navigation, in a group's drafts,
// after a folder, past the end.
TEST_F(SidebarRowsTest, TheFirstRowsAreTheWholeListsFirstRows) {
  SidebarInput in;
  in.pinned = {doc('a'), doc('b')};
  in.folders = {{uid('x'), "Work", 1, false}, {uid('y'), "", 2, true}};
  in.folderDocs[uid('x')] = {doc('c'), doc('d')};
  in.recent = {doc('f'), doc('g')};
  in.currentUid = uid('b');
  in.liveTitle = "Typed title";
  const SidebarSource source = sidebarSource(in);
  const SidebarList whole = sidebarList(source);
  // 4 navigation rows, 3 for pinned, the folders' header, 3 for folder x, 2 for the empty folder y
  // with its drop row, and 3 for recent.
  ASSERT_EQ(whole.size(), 16u);
  // 6 cuts between the two pinned drafts and 11 after the last draft of folder x; 16 is exactly
  // the whole list, and 40 must stop there.
  for (size_t most : {size_t{0}, size_t{2}, size_t{6}, size_t{11}, size_t{16}, size_t{40}}) {
    SCOPED_TRACE(most);
    const SidebarList first = sidebarList(source, most);
    ASSERT_EQ(first.size(), std::min(most, whole.size()));
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(first.entries[i].key, whole.entries[i].key) << "row " << i;
      EXPECT_EQ(first.row(i), whole.row(i)) << "row " << i;
    }
    // The rest comes as one addition at the end.
    const size_t n = first.size(), rest = whole.size() - n;
    // A splice names the place, the number of rows removed there, and the first row and number of
    // rows taken from the new list. With nothing left to add there is no splice, rather than an
    // empty one.
    const std::vector<ListSplice> added =
        rest ? std::vector<ListSplice>{{n, 0, n, rest}} : std::vector<ListSplice>{};
    EXPECT_EQ(listSplices(first.entries, whole.entries), added);
  }
}

TEST_F(SidebarRowsTest, ADraftRowShowsTheLiveTitleOnlyForTheOpenDraft) {
  DocRow untitled = doc('a');
  // Cleared by hand, because doc() would put its default title in place of an empty one.
  untitled.title.clear();
  DocRow excerpt = untitled;
  excerpt.excerpt = "Moths fly at night. Bats too.";
  DocRow spaces = doc('b', "   ");
  struct Case {
    const char* name;
    DocRow row;
    std::string current, live;
    // The flag is true when the text only stands in for a missing title: the words for a new draft
    // or the first sentence of the excerpt. Three spaces are a title of their own and are kept.
    DocLabel label;
  };
  const Case cases[] = {
      {"empty", untitled, "", "", {t("editor.new"), true}},
      {"first sentence", excerpt, "", "", {"Moths fly at night.", true}},
      {"spaces stay", spaces, "", "", {"   ", false}},
      {"open draft", doc('a'), uid('a'), "Live", {"Live", false}},
      {"open draft, no live title yet", doc('a'), uid('a'), "", {"Draft a", false}},
      {"another draft open", doc('a'), uid('b'), "Live", {"Draft a", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The live title needs both a matching uid and some text; while it is empty the stored title
    // stays, so the row does not go blank when a draft is opened.
    EXPECT_EQ(docLabel(c.row, c.current, c.live), c.label);
  }
}

TEST_F(SidebarRowsTest, DropPositions) {
  SidebarRow pinned;
  pinned.uid = uid('a');
  pinned.group = {SideGroup::Kind::pinned, {}};
  SidebarRow inFolder = pinned;
  inFolder.group = {SideGroup::Kind::folder, uid('x')};
  SidebarRow recent = pinned;
  recent.group = {SideGroup::Kind::recent, {}};

  struct Case {
    const char* name;
    // A reference, so the three rows above have to outlive the cases.
    const SidebarRow& row;
    bool manual;
    double y;
    std::optional<bool> below;  // none: no landing line
  };
  const Case cases[] = {
      {"pinned, upper half", pinned, false, 5, false},
      {"pinned, exactly half", pinned, false, 12, true},
      {"pinned, lower half", pinned, false, 20, true},
      {"manual folder", inFolder, true, 3, false},
      {"automatic folder", inFolder, false, 20, std::nullopt},
      {"recent", recent, true, 20, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row is 24 high, so 12 is its middle, and the middle already counts as below. In recent
    // and in an automatic folder the order is not set by hand, so there is no place to land,
    // whatever the manual flag says for recent.
    auto landing = SidebarDrop::overDraft(c.row, c.manual, c.y, 24);
    // Stops here on a mismatch, since both optionals are dereferenced below.
    ASSERT_EQ(landing.has_value(), c.below.has_value());
    if (landing) {
      EXPECT_EQ(landing->uid, uid('a'));
      EXPECT_EQ(landing->below, *c.below);
    }
  }

  const std::vector<FolderRow> folders = {{uid('x'), "X", 1, false}, {uid('y'), "Y", 2, false}};
  // The result is a place among the folders: the upper half of the second one gives its own index
  // 1, the lower half the place after it, 2.
  EXPECT_EQ(SidebarDrop::folderPosition(folders, uid('y'), 11.9, 24), 1);
  EXPECT_EQ(SidebarDrop::folderPosition(folders, uid('y'), 12, 24), 2);
  // A position past the bottom of the row still means just after that folder, not several places
  // on.
  EXPECT_EQ(SidebarDrop::folderPosition(folders, uid('x'), 30, 24), 1);
  // A folder that is not in the list gives no position.
  EXPECT_EQ(SidebarDrop::folderPosition(folders, uid('q'), 0, 24), std::nullopt);

  // Empty lines are skipped, but a space at the start of a line is kept as part of the uid.
  EXPECT_EQ(SidebarDrop::uids("a\nb\n\n c\n"), (std::vector<std::string>{"a", "b", " c"}));
  // Line ends with a carriage return are accepted too, and it does not stay on the uid.
  EXPECT_EQ(SidebarDrop::uids("a\r\nb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SidebarDrop::uids("\n\n").empty());
}

TEST_F(SidebarRowsTest, ListEditsTouchOnlyWhatChanged) {
  auto rows = [](const std::string& letters) {
    std::vector<SidebarRow> out;
    for (char c : letters) {
      SidebarRow row;
      row.id = std::string(1, c);
      out.push_back(row);
    }
    return out;
  };
  // Replays the edits in order on the old list. Each position refers to the list as the earlier
  // edits have left it, while the source index always refers to the new list.
  auto apply = [&](const std::string& before, const std::vector<ListSplice>& edits,
                   const std::string& after) {
    std::string list = before;
    for (const auto& e : edits) list.replace(e.at, e.removed, after.substr(e.from, e.count));
    return list;
  };
  // One row moved is a removal and an insertion. In "abcdefg" to "abecdfg" the "e" is taken out at
  // 4, leaving "abcdfg", and put in at 2. A larger change, as from "cde" to "edc", is replaced as
  // one block.
  struct Case {
    std::string before, after;
    std::vector<ListSplice> edits;
  };
  const Case cases[] = {
      {"abcdef", "abcdef", {}},
      {"abcdef", "abedcf", {{2, 3, 2, 3}}},
      {"abcdefg", "abecdfg", {{4, 1, 0, 0}, {2, 0, 2, 1}}},  // a saved draft goes up
      {"abcdefg", "abdecfg", {{2, 1, 0, 0}, {4, 0, 4, 1}}},
      {"abc", "abxc", {{2, 0, 2, 1}}},
      {"abxc", "abc", {{2, 1, 2, 0}}},
      {"", "ab", {{0, 0, 0, 2}}},
      {"aa", "aaa", {{2, 0, 2, 1}}},
  };
  for (const auto& c : cases) {
    // The exact edits are compared first and then replayed, so a wrong expectation in the table
    // would be caught as well.
    auto edits = listSplices(rows(c.before), rows(c.after));
    EXPECT_EQ(edits, c.edits) << c.before << " to " << c.after;
    EXPECT_EQ(apply(c.before, edits, c.after), c.after) << c.before << " to " << c.after;
  }
}

TEST(SideMetrics, SizesFollowTheTextScale) {
  using S = SideMetrics::Size;
  EXPECT_EQ(SideMetrics::forScale(0.8), S::small);
  EXPECT_EQ(SideMetrics::forScale(1.0), S::medium);
  EXPECT_EQ(SideMetrics::forScale(1.25), S::large);
  // Puts the three sizes in a tuple so that they can be compared in one go.
  auto tuple = [](SideMetrics m) { return std::tuple(m.rowHeight, m.icon, m.font); };
  EXPECT_EQ(tuple(SideMetrics::of(S::small)), std::tuple(30, 16, 13));
  EXPECT_EQ(tuple(SideMetrics::of(S::medium)), std::tuple(34, 18, 14));
  EXPECT_EQ(tuple(SideMetrics::of(S::large)), std::tuple(40, 20, 16));
  // Metrics made without a size are the medium ones.
  EXPECT_EQ(tuple(SideMetrics{}), std::tuple(34, 18, 14)) << "outside the sidebar";
}

// Folder "x" in manual order, folder "y" in automatic order, drafts "a" to "g" filed nowhere.
void seed(Library& lib) {
  lib.folder('x', "X", 1, true);
  lib.folder('y', "Y", 2, false);
  // The number grows with the letter, so a later letter is a more recent draft; an automatic
  // folder then lists "d" before "c".
  for (char c : std::string("abcdefg")) lib.add(c, 100 + c);
  lib.settle();
}

// The model's lists through sidebarInput: the folders' drafts gathered in one pass match
// folderDocs, in manual and automatic order; archived and trashed drafts are not counted.
TEST(SidebarInputFromModel, MatchesTheLibraryLists) {
  // There is no fixture here, so the language is set and reset by hand.
  L10n::use("en");
  Library lib;
  seed(lib);
  auto& library = lib.model->library;
  library.moveToFolder(uid('a'), uid('x'), true);
  library.moveToFolder(uid('b'), uid('x'), true);
  // "b" was filed after "a" and is now put first, which gives the "ba" expected below.
  library.placeInFolder(uid('b'), uid('x'), 0);
  library.moveToFolder(uid('c'), uid('y'), true);
  library.moveToFolder(uid('d'), uid('y'), true);
  library.moveToFolder(uid('e'), uid('y'), true);
  library.setArchived(uid('e'), true);
  library.trash(uid('g'));
  library.setPinned(uid('f'), true);

  auto in = sidebarInput(*lib.model);
  EXPECT_EQ(Library::letters(in.folderDocs[uid('x')]),
            Library::letters(library.folderDocs(uid('x'))));
  EXPECT_EQ(Library::letters(in.folderDocs[uid('x')]), "ba");
  EXPECT_EQ(Library::letters(in.folderDocs[uid('y')]), "dc");
  EXPECT_EQ(Library::letters(in.pinned), "f");
  // Of seven drafts the archived "e" and the trashed "g" are left out; the pinned and the filed
  // ones count.
  EXPECT_EQ(in.listedCount, 5);
  auto rows = sidebarRows(in);
  auto folderY = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.uid == uid('y'); });
  EXPECT_EQ(folderY->meta, "2") << "the archived draft is not counted";

  // A pinned draft in a folder stands in both; a draft naming a folder that is gone stands
  // in recent. The one pass agrees with each list read alone.
  library.setPinned(uid('c'), true);
  // Written straight into the database, past the library, so the library's list has to be read
  // again on the next line.
  lib.exec("UPDATE docs SET folder = 'gone' WHERE uid = '" + uid('d') + "'");
  library.docs = lib.model->store->list();
  in = sidebarInput(*lib.model);
  EXPECT_EQ(Library::letters(in.pinned), Library::letters(library.pinned()));
  EXPECT_EQ(Library::letters(in.recent), Library::letters(library.recent()));
  EXPECT_EQ(Library::letters(in.folderDocs[uid('y')]),
            Library::letters(library.folderDocs(uid('y'))));
  // "d" has left the folder, while "c" is still there although it is pinned now.
  EXPECT_EQ(Library::letters(in.folderDocs[uid('y')]), "c");
  EXPECT_NE(Library::letters(in.pinned).find('c'), std::string::npos);
  // Being pinned or in an existing folder keeps a draft out of recent; "d" names a folder that
  // does not exist, and so it shows up there instead of getting lost.
  EXPECT_EQ(Library::letters(in.recent).find('c'), std::string::npos);
  EXPECT_NE(Library::letters(in.recent).find('d'), std::string::npos);
  // Neither a pin nor a missing folder changes how many drafts are listed.
  EXPECT_EQ(in.listedCount, 5);
  L10n::reset();
}

// The lists kept from one sidebar list to the next give the list made afresh from the
// model, keys and rows alike, through each kind of change; and each change shows as an edit
// of the list.
TEST(SidebarListsFromModel, KeptListsMatchFreshOnes) {
  L10n::use("en");
  Library lib;
  seed(lib);
  auto& library = lib.model->library;
  auto& nav = lib.model->navigation;
  library.moveToFolder(uid('a'), uid('x'), true);
  library.moveToFolder(uid('c'), uid('y'), true);
  library.setPinned(uid('f'), true);
  // Sets a changed copy of the whole list, where the trashing steps further down change the list
  // in place; the kept lists have to notice both.
  auto retitle = [&](char letter, const std::string& title) {
    auto list = library.docs();
    for (auto& d : list)
      if (d.uid == uid(letter)) d.title = title;
    library.docs = std::move(list);
  };

  // Made before the first step and used through to the last, so anything it fails to refresh after
  // a change shows up as a difference from the fresh list.
  SidebarLists kept(*lib.model);
  struct Step {
    const char* name;
    std::function<void()> change;
    // False for steps that leave the visible list alone; those must give no edits at all, even
    // when the library's list was set again.
    bool shows = true;  // the list shows the change
  };
  const Step steps[] = {
      {"as it is", [] {}, false},
      {"listed again unchanged", [&] { library.docs = library.docs(); }, false},
      {"a folder closed", [&] { library.toggleFolder(uid('x')); }},
      {"the folder opened", [&] { library.toggleFolder(uid('x')); }},
      {"a group closed", [&] { library.toggleGroup("recent"); }},
      {"a draft retitled", [&] { retitle('a', "Fresh"); }},
      {"a draft's title taken away", [&] { retitle('a', ""); }},
      {"a draft moved", [&] { library.moveToFolder(uid('b'), uid('y'), true); }},
      {"a folder renamed", [&] { library.renameFolder(uid('y'), "Why"); }},
      {"a draft opened",
       [&] {
         // An open draft is the route, the current uid and the uid the page shows, set together
         // before the live title arrives.
         nav.route = Route::doc;
         nav.currentUid = uid('c');
         nav.shownUid = uid('c');  // the page shows it
       }},
      {"its live title", [&] { nav.liveTitle = "Typing"; }},
      {"a draft unpinned", [&] { library.setPinned(uid('f'), false); }},
      // Trashing and restoring several drafts change the list in place.
      {"drafts trashed in place",
       [&] {
         library.trashMany({uid('d'), uid('e')});
       }},
      {"and restored in place",
       [&] {
         library.restoreMany({uid('d'), uid('e')}, true);
       }},
      {"a new draft opened", [&] { nav.currentUid = uid('q'); }},
      {"the new draft stored",
       [&] {
         // 900 is above every number used in seed, which makes this the most recent draft.
         lib.add('q', 900);
         library.docs = lib.model->store->list();
       }},
  };
  // Taken before the first step, so that the step that changes nothing has something to be
  // compared with.
  SidebarList before = sidebarList(kept.source());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // Built from the model alone, with nothing kept from earlier steps; this is the reference for
    // the kept lists.
    const SidebarList fresh = sidebarList(sidebarSource(*lib.model));
    const SidebarList again = sidebarList(kept.source());
    ASSERT_EQ(again.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_EQ(again.entries[i].key, fresh.entries[i].key) << "row " << i;
      EXPECT_EQ(again.row(i), fresh.row(i)) << "row " << i;
    }
    // Checked in both directions: a visible change must give edits, and a step without one must
    // give none.
    EXPECT_EQ(listSplices(before.entries, again.entries).empty(), !step.shows);
    before = sidebarList(kept.source());
  }
  L10n::reset();
}

TEST(SidebarSelection, FollowsTheRoute) {
  L10n::use("en");
  Library lib;
  lib.add('a', 100);
  lib.settle();
  auto& nav = lib.model->navigation;
  using K = SidebarSel::Kind;
  struct Case {
    Route route;
    std::string current;
    SidebarSel sel;
  };
  // "q" is not in the library, so on the draft route it selects the new-draft row. The other
  // routes ignore the current draft, and the statistics route shares the drafts row.
  const Case cases[] = {
      {Route::doc, uid('a'), SidebarSel::doc(uid('a'))}, {Route::doc, uid('q'), {K::newDraft, {}}},
      {Route::drafts, uid('a'), {K::drafts, {}}},        {Route::record, uid('a'), {K::drafts, {}}},
      {Route::templates, uid('a'), {K::templates, {}}},  {Route::log, uid('a'), {K::log, {}}},
  };
  for (const auto& c : cases) {
    nav.route = c.route;
    nav.currentUid = c.current;
    EXPECT_EQ(sidebarSelection(*lib.model), c.sel) << to_string(c.route);
  }
  L10n::reset();
}

}  // namespace
}  // namespace tvn
