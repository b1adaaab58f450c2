// Folders: creating, renaming, deleting and ordering them, the manual order of their drafts,
// and the menu that files one draft.
#include <gtest/gtest.h>

#include "library_fixture.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using testing::Library;
using testing::uid;

using testing::kMinute;
using testing::kSecond;

int64_t sortKey(Library& lib, char letter) {
  return lib.integer("SELECT sort_key FROM folders WHERE uid = '" + uid(letter) + "'");
}
// Reads the key that a manual folder sorts by. The tests write only folder_rank and the clocks by
// hand, and the table's folder_key follows from them.
int64_t folderKey(Library& lib, char letter) {
  return lib.integer("SELECT folder_key FROM docs WHERE uid = '" + uid(letter) + "'");
}

TEST(Folders, NewFolderComesLastOpenAndBeingRenamed) {
  Library lib;
  lib.folder('x', "X", 5);
  lib.settle();
  AppModel& m = *lib.model;
  m.navigation.sidebar = SplitVisibility::detailOnly;
  // Read before the folder is made: its sort key is a clock taken later and so must be greater,
  // which also puts it behind X with its key of 5.
  const int64_t before = m.clock();

  const std::string made = m.library.newFolder();
  ASSERT_EQ(m.library.folders().size(), 2u);
  EXPECT_EQ(m.library.folders().back().uid, made);
  EXPECT_EQ(m.library.folders().back().name, t("app.folder.untitled"));
  EXPECT_GT(m.library.folders().back().sortKey, before);
  EXPECT_EQ(m.library.renamingFolder(), made);
  EXPECT_EQ(m.navigation.sidebar(), SplitVisibility::all);
  EXPECT_FALSE(m.library.closedFolders().contains(made));
  // Name and sort key go out with one clock, the sort key's own value.
  EXPECT_EQ(lib.integer("SELECT COUNT(DISTINCT clock) FROM folder_outbox"), 1);
  EXPECT_EQ(lib.integer("SELECT clock FROM folder_outbox"), m.library.folders().back().sortKey);
}

// The cases rename the same folder, so each starts from the name the one before it stored. The
// second and third depend on this: they expect the name Notes of the first to remain and nothing
// to be queued.
TEST(Folders, RenameTrimsCutsAndSkipsTheSameName) {
  Library lib;
  lib.folder('x', "Work", 1);
  lib.settle();
  AppModel& m = *lib.model;
  struct Case {
    std::string given;
    std::string stored;
    bool written;
  };
  const std::string long130(130, 'n');
  const std::vector<Case> cases = {
      {"  Notes \n", "Notes", true},
      {" \t\n ", "Notes", false},  // only spaces: the name stays
      {"Notes ", "Notes", false},  // the same after trimming
      {long130, std::string(120, 'n'), true},
      {"  Caf\u00e9 \u00e9t\u00e9\u2003", "Caf\u00e9 \u00e9t\u00e9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    lib.exec("DELETE FROM folder_outbox");
    m.library.renamingFolder = uid('x');
    m.library.renameFolder(uid('x'), c.given);
    EXPECT_EQ(m.library.renamingFolder(), std::nullopt);
    EXPECT_EQ(m.library.folders().front().name, c.stored);
    EXPECT_EQ(lib.folderWrites().empty(), !c.written);
  }
  // A name is cut at a whole character: 119 letters and an accented e stay 120 characters.
  m.library.renameFolder(uid('x'), std::string(119, 'n') + "e\u0301xtra");
  // The e and its combining accent are two code points but one character. Counting code points,
  // the e would be the 120th and the accent the 121st, and the cut would part them; here both stay
  // and only xtra goes.
  EXPECT_EQ(m.library.folders().front().name, std::string(119, 'n') + "e\u0301");
}

TEST(Folders, DeletingKeepsTheDraftsFiledUnderTheDeadUid) {
  Library lib;
  for (char c : std::string("abcd")) lib.add(c, 10);
  lib.folder('x', "Work", 1);
  auto& store = *lib.model->store;
  // All four drafts are filed in x before c is archived and d trashed, so the two counts below
  // differ: the notice tells of 2 drafts, a and b, while 4 rows still name the folder.
  for (char c : std::string("abcd")) store.setFolder(uid(c), uid('x'), 1);
  store.setMeta(uid('c'), "archived", true, 1);  // archived and trashed drafts are not counted
  store.setMeta(uid('d'), "deleted", true, 1);
  lib.settle();
  AppModel& m = *lib.model;
  m.library.closedFolders = std::set<std::string>{uid('x')};

  m.library.deleteFolder(uid('x'));
  EXPECT_EQ(m.notice(), t("app.folder.deleted_drafts", {{"count", "2"}}, 2));
  EXPECT_TRUE(m.library.folders().empty());
  EXPECT_FALSE(m.library.closedFolders().contains(uid('x')));
  EXPECT_EQ(lib.folderWrites(), std::vector<std::string>{"x deleted=1"});
  EXPECT_TRUE(lib.writes().empty());  // no draft written
  EXPECT_EQ(lib.integer("SELECT COUNT(*) FROM docs WHERE folder = '" + uid('x') + "'"), 4);
  EXPECT_EQ(Library::letters(m.library.recent()), "ab");

  lib.add('e', 10);
  lib.folder('y', "Empty", 2);
  lib.settle();
  m.library.deleteFolder(uid('y'));
  EXPECT_EQ(m.notice(), t("app.folder.deleted"));
}

// The index names a gap in the list as it stands before the move, counting the moved folder. For
// x, y, z, index 1 is the gap above y and index 2 the one below it, so both leave y in place.
TEST(Folders, PlaceFolderBetweenAtTheEndsAndWhenKeysTouch) {
  struct Case {
    const char* name;
    char folder;
    int64_t index;
    std::string order;
    // Above 0 it is the exact key expected: halfway between the neighbours, (20 + 30) / 2 = 25
    // minutes for x between y and z, or a minute below the first key at the start, 10 - 1 = 9.
    // Below 0 it asks for a key later than the clock read before the move.
    int64_t key;  // 0: nothing written
  };
  const std::vector<Case> cases = {
      {"to its own place", 'y', 1, "xyz", 0},
      {"just past itself is its own place", 'y', 2, "xyz", 0},
      {"to the start", 'z', 0, "zxy", 10 * kMinute - kMinute},
      {"between", 'x', 2, "yxz", 25 * kMinute},
      {"past the end", 'x', 99, "yzx", -1},  // a fresh clock
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Library lib;
    lib.folder('x', "X", 10 * kMinute);
    lib.folder('y', "Y", 20 * kMinute);
    lib.folder('z', "Z", 30 * kMinute);
    lib.settle();
    const int64_t before = lib.model->clock();
    lib.model->library.placeFolder(uid(c.folder), c.index);
    EXPECT_EQ(Library::letters(lib.model->library.folders()), c.order);
    if (c.key == 0) {
      EXPECT_TRUE(lib.folderWrites().empty());
    } else if (c.key < 0) {
      EXPECT_GT(sortKey(lib, c.folder), before);
    } else {
      EXPECT_EQ(sortKey(lib, c.folder), c.key);
    }
  }

  Library lib;
  lib.folder('x', "X", 100);
  lib.folder('y', "Y", 101);
  lib.folder('z', "Z", 200);
  lib.settle();
  lib.model->library.placeFolder(uid('z'), 1);  // between keys 100 and 101: every folder renumbered
  EXPECT_EQ(Library::letters(lib.model->library.folders()), "xzy");
  // No whole number lies between 100 and 101, so the new keys count back from one clock c, a
  // second apart: y, now last, gets c, z gets c - 1 second and x gets c - 2 seconds.
  const int64_t c = sortKey(lib, 'y');
  EXPECT_EQ(sortKey(lib, 'z'), c - kSecond);
  EXPECT_EQ(sortKey(lib, 'x'), c - 2 * kSecond);
  EXPECT_EQ(lib.integer("SELECT COUNT(DISTINCT clock) FROM folder_outbox"), 1);
  EXPECT_EQ(lib.integer("SELECT clock FROM folder_outbox LIMIT 1"), c);
}

TEST(Folders, ToggleAndManualSwitch) {
  Library lib;
  lib.folder('x', "X", 1);
  lib.settle();
  AppModel& m = *lib.model;
  m.library.toggleFolder(uid('x'));
  EXPECT_EQ(Defaults::getStrings("closedFolders"), std::vector<std::string>{uid('x')});
  m.library.toggleFolder(uid('x'));
  EXPECT_EQ(Defaults::getStrings("closedFolders"), std::vector<std::string>{});

  m.library.setFolderManual(uid('x'), false);  // already automatic
  EXPECT_TRUE(lib.folderWrites().empty());
  m.library.setFolderManual(uid('x'), true);
  EXPECT_EQ(lib.folderWrites(), std::vector<std::string>{"x manual=1"});
  EXPECT_TRUE(m.library.isManual(uid('x')));
}

// A manual folder m holding p, q, r (keys ten minutes apart), an automatic folder w, and
// drafts a (in no folder) and b (archived, in m).
class ManualOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char c : std::string("pqrab")) lib.add(c, 50);
    lib.folder('m', "Manual", 1, true);
    lib.folder('w', "Auto", 2);
    int64_t key = 10 * kMinute;
    for (char c : std::string("pqr")) {
      // The rank's clock, 2, is newer than that of the filing, 1, so the rank is what makes the
      // key. Filed with no rank, as b is below, a draft is ordered by the clock of its filing.
      lib.exec("UPDATE docs SET folder = '" + uid('m') + "', folder_clock = 1, folder_rank = " +
               std::to_string(key) + ", folder_rank_clock = 2 WHERE uid = '" + uid(c) + "'");
      key += 10 * kMinute;
    }
    // Leaves b naming m in the store but missing from the folder's list, so an index into that
    // list does not count it.
    lib.model->store->setFolder(uid('b'), uid('m'), 1);
    lib.model->store->setMeta(uid('b'), "archived", true, 1);
    lib.settle();
  }
  std::string order() { return Library::letters(lib.model->library.folderDocs(uid('m'))); }

  Library lib;
};

// A manual folder lists smaller keys first, and a filing without a rank takes its own clock as
// key. That clock is greater than r's 30 minutes, so a comes last and needs no rank.
TEST_F(ManualOrder, FilingAtTheEndWritesOnlyTheFolder) {
  lib.model->library.closedFolders = std::set<std::string>{uid('m')};
  lib.model->library.placeInFolder(uid('a'), uid('m'), 3);
  EXPECT_EQ(order(), "pqra");
  EXPECT_EQ(lib.writes(), std::vector<std::string>{"a folder=m"});
  EXPECT_FALSE(lib.model->library.closedFolders().contains(uid('m')));  // opened
  EXPECT_EQ(lib.model->notice(), std::nullopt);
}

TEST_F(ManualOrder, FilingElsewhereWritesTheFolderAndARank) {
  lib.model->library.placeInFolder(uid('a'), uid('m'), 0);
  EXPECT_EQ(order(), "apqr");
  EXPECT_EQ(lib.writes(), (std::vector<std::string>{"a folder=m", "a folder_rank=#"}));
  EXPECT_EQ(folderKey(lib, 'a'), 10 * kMinute - kMinute);
  // An archived draft of the folder is not in its list: placing it files it afresh.
  lib.model->library.placeInFolder(uid('b'), uid('m'), 2);
  EXPECT_EQ(order(), "apqr");  // still archived, so still not listed
  // The list is a, p, q, r at 9, 10, 20 and 30 minutes; index 2 is the gap between p and q, and
  // (10 + 20) / 2 gives 15.
  EXPECT_EQ(folderKey(lib, 'b'), 15 * kMinute);
}

TEST_F(ManualOrder, ReorderingInsideTheFolder) {
  const int64_t before = lib.model->clock();
  // Index 1 is the gap between p and q, hence 15 minutes. Since r is in m already, only its rank
  // is queued.
  lib.model->library.placeInFolder(uid('r'), uid('m'), 1);
  EXPECT_EQ(order(), "prq");
  EXPECT_EQ(folderKey(lib, 'r'), 15 * kMinute);
  EXPECT_EQ(lib.writes(), std::vector<std::string>{"r folder_rank=#"});
  lib.expectClocksAfter(before);

  lib.settle();
  lib.model->library.placeInFolder(uid('p'), uid('m'), 1);  // its own place
  lib.model->library.placeInFolder(uid('p'), uid('m'), 0);
  EXPECT_TRUE(lib.writes().empty());
}

TEST_F(ManualOrder, RenumbersTheFolderWithOneClockWhenKeysTouch) {
  lib.exec("UPDATE docs SET folder_rank = " + std::to_string(10 * kMinute + 1) + " WHERE uid = '" +
           uid('q') + "'");
  lib.settle();
  lib.model->library.placeInFolder(uid('r'), uid('m'), 1);  // between p and q: no room
  EXPECT_EQ(order(), "prq");
  // The keys count back from the last draft: q gets the clock c itself, r a second less and p two
  // seconds less, so the order p, r, q holds with smaller keys first.
  const int64_t c = folderKey(lib, 'q');
  EXPECT_EQ(folderKey(lib, 'r'), c - kSecond);
  EXPECT_EQ(folderKey(lib, 'p'), c - 2 * kSecond);
  EXPECT_EQ(lib.integer("SELECT COUNT(DISTINCT clock) FROM meta_outbox"), 1);
}

TEST_F(ManualOrder, AutomaticFoldersOnlyFile) {
  AppModel& m = *lib.model;
  // An automatic folder sorts by change, so the index has no effect and no rank is queued.
  m.library.placeInFolder(uid('a'), uid('w'), 0);
  EXPECT_EQ(lib.writes(), std::vector<std::string>{"a folder=w"});
  EXPECT_EQ(m.notice(), t("app.folder.moved", {{"name", "Auto"}}));
  lib.settle();
  m.library.placeInFolder(uid('a'), uid('w'), 5);  // already there: nothing
  EXPECT_TRUE(lib.writes().empty());
  m.library.trash(uid('p'));
  lib.settle();
  m.library.placeInFolder(uid('p'), uid('w'), 0);  // trashed: nothing
  EXPECT_TRUE(lib.writes().empty());
}

TEST_F(ManualOrder, DropsOnAFolderRowPlaceInIt) {
  AppModel& m = *lib.model;
  // The last argument, true, means below the row: q is at index 1, so a goes into gap 2, between q
  // and r.
  m.library.dropOnRow(uid('a'), uid('q'), SideGroup{SideGroup::Kind::folder, uid('m')}, true);
  EXPECT_EQ(order(), "pqar");
  m.library.dropOnRow(uid('a'), uid('z'), SideGroup{SideGroup::Kind::folder, uid('m')},
                      true);  // no row
  EXPECT_EQ(order(), "pqar");
}

// One menu item reduced to values that can be compared. A handler is not compared, so runs tells
// only whether there is one.
struct MenuLine {
  std::string title;
  bool enabled;
  bool checked;
  bool runs;
  bool operator==(const MenuLine&) const = default;
};

std::vector<MenuLine> lines(const std::vector<FolderMenuItem>& items) {
  std::vector<MenuLine> out;
  for (const auto& i : items) {
    out.push_back({i.kind == FolderMenuItem::Kind::separator ? "-" : i.title, i.enabled, i.checked,
                   static_cast<bool>(i.run)});
  }
  return out;
}

TEST(FolderMenu, ItemsFollowTheFoldersAndTheDraftsFolder) {
  Library lib;
  lib.add('a', 10);
  lib.add('b', 10);
  lib.settle();
  AppModel& m = *lib.model;
  const MenuLine separator{"-", true, false, false};
  const MenuLine newFolder{t("mac.menu.new_folder"), true, false, true};
  EXPECT_EQ(
      lines(m.library.folderMenuItems(uid('a'))),
      (std::vector<MenuLine>{{t("app.folder.none"), false, false, false}, separator, newFolder}));

  lib.folder('x', "Work", 1);
  lib.folder('y', "", 2);
  lib.model->store->setFolder(uid('a'), uid('y'), 1);
  lib.settle();
  EXPECT_EQ(lines(m.library.folderMenuItems(uid('a'))),
            (std::vector<MenuLine>{{"Work", true, false, true},
                                   {t("app.folder.untitled"), true, true, true},
                                   separator,
                                   {t("app.folder.remove"), true, false, true},
                                   newFolder}));
  EXPECT_EQ(lines(m.library.folderMenuItems(uid('b'))).size(), 4u);  // in no folder: no remove item

  auto items = m.library.folderMenuItems(uid('a'));
  items[0].run();  // to Work
  EXPECT_EQ(m.store->rowFor(uid('a'))->folder, uid('x'));
  EXPECT_EQ(m.notice(), t("app.folder.moved", {{"name", "Work"}}));
  // The menu is built anew for this step, as its items depend on where the draft is now. Index 3
  // is the remove item, after two folders and the separator.
  m.library.folderMenuItems(uid('a'))[3].run();  // out of folders
  EXPECT_EQ(m.store->rowFor(uid('a'))->folder, std::nullopt);

  m.notice = std::nullopt;
  m.library.folderMenuItems(uid('b')).back().run();  // a new folder, filed quietly while renaming
  ASSERT_EQ(m.library.folders().size(), 3u);
  EXPECT_EQ(m.store->rowFor(uid('b'))->folder, m.library.folders().back().uid);
  EXPECT_EQ(m.library.renamingFolder(), m.library.folders().back().uid);
  EXPECT_EQ(m.notice(), std::nullopt);
}

TEST(FolderMenu, HandlersOutliveTheModelHarmlessly) {
  // Declared outside the block, so the items live on after lib and its model are destroyed at the
  // closing brace. Their handlers must notice that the model is gone and not follow a reference to
  // it.
  std::vector<FolderMenuItem> items;
  {
    Library lib;
    lib.add('a', 10);
    lib.settle();
    items = lib.model->library.folderMenuItems(uid('a'));
  }
  items.back().run();  // the model is gone: nothing happens
}

}  // namespace
}  // namespace tvn
