// The derived lists and their orders, and placing drafts among the pinned ones: keys at the
// ends and between neighbours, renumbering when neighbours leave no room, and the moves,
// drops and no-ops built on that placement.
#include <gtest/gtest.h>

#include "library_fixture.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using testing::Library;
using testing::uid;

using testing::kMinute;
using testing::kSecond;

// Pins a draft with an exact key: a rank whose clock is newer than the pinned clock.
void pinWithKey(Library& lib, char letter, int64_t key) {
  lib.exec("UPDATE docs SET starred = 1, pinned_clock = 1, pin_rank = " + std::to_string(key) +
           ", pin_rank_clock = 2 WHERE uid = '" + uid(letter) + "'");
}

int64_t pinKey(Library& lib, char letter) {
  return lib.integer("SELECT pin_key FROM docs WHERE uid = '" + uid(letter) + "'");
}

TEST(LibraryLists, SplitTheDraftsByStateAndFolder) {
  Library lib;
  for (char c : std::string("abcdefg")) lib.add(c, 100 - c);  // a is newest
  lib.folder('x', "X", 1);
  auto& store = *lib.model->store;
  store.setMeta(uid('a'), "pinned", true, 1);
  store.setMeta(uid('b'), "archived", true, 1);
  store.setMeta(uid('c'), "pinned", true, 1);  // archived and pinned: archived only
  store.setMeta(uid('c'), "archived", true, 1);
  store.setMeta(uid('d'), "deleted", true, 1);
  store.setFolder(uid('e'), uid('x'), 1);
  store.setFolder(uid('a'), uid('x'), 1);  // pinned and filed: in both
  store.setFolder(uid('f'), uid('y'), 1);  // a folder that does not exist
  lib.settle();
  const AppModel& m = *lib.model;

  EXPECT_EQ(Library::letters(m.library.liveDocs()), "abcefg");
  EXPECT_EQ(Library::letters(m.library.listedDocs()), "aefg");
  EXPECT_EQ(Library::letters(m.library.archivedDocs()), "bc");
  EXPECT_EQ(Library::letters(m.library.pinned()), "a");
  EXPECT_EQ(Library::letters(m.library.recent()), "fg");
  EXPECT_EQ(Library::letters(m.library.folderDocs(uid('x'))), "ae");
  EXPECT_EQ(m.library.folderOf(m.library.docs()[5]), std::nullopt);  // f names a missing folder
  EXPECT_EQ(m.library.folderOf(m.library.docs()[4]), uid('x'));
  EXPECT_FALSE(m.library.isManual(uid('y')));
  EXPECT_TRUE(m.library.folderDocs(uid('z')).empty());

  // The folder comes back (from another device): its drafts are in it again, unwritten.
  lib.folder('y', "Y", 2);
  lib.model->library.reloadList();
  EXPECT_EQ(Library::letters(m.library.recent()), "g");
  EXPECT_EQ(Library::letters(m.library.folderDocs(uid('y'))), "f");
}

TEST(LibraryLists, OrdersAreTotal) {
  Library lib;
  lib.add('a', 10);
  lib.add('b', 10);
  lib.add('c', 20);
  lib.add('d', 5);
  pinWithKey(lib, 'a', 1000);
  pinWithKey(lib, 'b', 1000);
  pinWithKey(lib, 'c', 1000);
  pinWithKey(lib, 'd', 2000);
  lib.folder('x', "Manual", 1, true);
  lib.folder('y', "Automatic", 2);
  lib.exec("UPDATE docs SET folder = '" + uid('x') +
           "', folder_clock = 1, folder_rank = 7, folder_rank_clock = 2 WHERE uid IN ('" +
           uid('a') + "', '" + uid('c') + "')");
  lib.exec("UPDATE docs SET folder = '" + uid('x') +
           "', folder_clock = 1, folder_rank = 3, folder_rank_clock = 2 WHERE uid = '" + uid('d') +
           "'");
  lib.exec("UPDATE docs SET folder = '" + uid('y') + "', folder_clock = 9 WHERE uid = '" +
           uid('b') + "'");
  lib.settle();
  const AppModel& m = *lib.model;
  // Larger key first; equal keys: later change first; equal changes: greater uid first.
  EXPECT_EQ(Library::letters(m.library.pinned()), "dcba");
  // Manual: smaller key first, then smaller uid.
  EXPECT_EQ(Library::letters(m.library.folderDocs(uid('x'))), "dac");
  // Switched to automatic, the same drafts sort by change, ignoring their keys.
  lib.model->library.setFolderManual(uid('x'), false);
  EXPECT_EQ(Library::letters(m.library.folderDocs(uid('x'))), "cad");
}

// Three pinned drafts p (top), q, r with keys ten minutes apart, and unpinned drafts a and b.
void seedPinned(Library& lib) {
  for (char c : std::string("pqrab")) lib.add(c, 50);
  pinWithKey(lib, 'p', 30 * kMinute);
  pinWithKey(lib, 'q', 20 * kMinute);
  pinWithKey(lib, 'r', 10 * kMinute);
  lib.settle();
}

class PinnedOrder : public ::testing::Test {
 protected:
  void SetUp() override { seedPinned(lib); }
  std::string order() { return Library::letters(lib.model->library.pinned()); }

  Library lib;
};

TEST(PinnedPlacing, AtTheEndsAndBetweenNeighbours) {
  struct Case {
    const char* name;
    char letter;
    int64_t index;
    std::string order;
    std::vector<std::string> writes;
    int64_t key;  // 0: a fresh clock
  };
  const std::vector<Case> cases = {
      {"newly pinned at the top: no rank", 'a', 0, "apqr", {"a pinned=1"}, 0},
      {"a negative index is the top", 'a', -5, "apqr", {"a pinned=1"}, 0},
      {"newly pinned between", 'a', 1, "paqr", {"a pin_rank=#", "a pinned=1"}, 25 * kMinute},
      {"newly pinned at the bottom", 'a', 3, "pqra", {"a pin_rank=#", "a pinned=1"}, 9 * kMinute},
      {"past the end is the bottom", 'a', 99, "pqra", {"a pin_rank=#", "a pinned=1"}, 9 * kMinute},
      {"a pinned draft to the top", 'r', 0, "rpq", {"r pin_rank=#"}, 0},
      {"a pinned draft down between", 'p', 2, "qpr", {"p pin_rank=#"}, 15 * kMinute},
      {"a pinned draft to its own place", 'q', 1, "pqr", {}, 20 * kMinute},
      {"just below itself is its own place", 'q', 2, "pqr", {}, 20 * kMinute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Library lib;
    seedPinned(lib);
    const int64_t before = lib.model->clock();
    lib.model->library.placePinned(uid(c.letter), c.index);
    EXPECT_EQ(Library::letters(lib.model->library.pinned()), c.order);
    EXPECT_EQ(lib.writes(), c.writes);
    lib.expectClocksAfter(before);
    if (c.key) {
      EXPECT_EQ(pinKey(lib, c.letter), c.key);
    } else {
      EXPECT_GT(pinKey(lib, c.letter), before);
    }
  }
}

TEST_F(PinnedOrder, RenumbersAllWithOneClockWhenNeighboursLeaveNoRoom) {
  pinWithKey(lib, 'q', 30 * kMinute - 1);  // right below p
  lib.settle();
  const int64_t before = lib.model->clock();
  lib.model->library.placePinned(uid('r'), 1);  // between p and q: no room
  EXPECT_EQ(order(), "prq");
  const int64_t c = lib.integer("SELECT pin_rank_clock FROM docs WHERE uid = '" + uid('p') + "'");
  EXPECT_GT(c, before);
  EXPECT_EQ(lib.integer("SELECT COUNT(DISTINCT pin_rank_clock) FROM docs WHERE starred = 1"), 1);
  EXPECT_EQ(pinKey(lib, 'p'), c);
  EXPECT_EQ(pinKey(lib, 'r'), c - kSecond);
  EXPECT_EQ(pinKey(lib, 'q'), c - 2 * kSecond);
  EXPECT_EQ(lib.writes(),
            (std::vector<std::string>{"p pin_rank=#", "q pin_rank=#", "r pin_rank=#"}));
}

TEST_F(PinnedOrder, PinningAnArchivedDraftInPlaceUnarchivesIt) {
  lib.model->store->setMeta(uid('a'), "archived", true, 1);
  lib.settle();
  lib.model->library.placePinned(uid('a'), 1);
  EXPECT_EQ(order(), "paqr");
  EXPECT_FALSE(lib.model->store->rowFor(uid('a'))->archived);
}

TEST_F(PinnedOrder, TrashedDraftsAreNotPlaced) {
  lib.model->library.trash(uid('a'));
  lib.settle();
  lib.model->library.placePinned(uid('a'), 0);
  EXPECT_TRUE(lib.writes().empty());
  EXPECT_EQ(order(), "pqr");
}

TEST_F(PinnedOrder, MovesGoOnePlaceWhateverTheOffset) {
  AppModel& m = *lib.model;
  m.library.movePinned(uid('p'), 0);
  EXPECT_EQ(order(), "qpr");
  m.library.movePinned(uid('r'), -3);
  EXPECT_EQ(order(), "qrp");
  m.library.movePinned(uid('q'), -1);  // already at the top
  EXPECT_EQ(order(), "qrp");
  m.library.movePinned(uid('a'), 1);  // not pinned
  EXPECT_EQ(order(), "qrp");
}

TEST_F(PinnedOrder, DropsOnRows) {
  AppModel& m = *lib.model;
  const SideGroup pinnedGroup{SideGroup::Kind::pinned, ""};
  const SideGroup recentGroup{SideGroup::Kind::recent, ""};
  m.library.dropOnRow(uid('a'), uid('q'), pinnedGroup, true);  // lower half of q: below it
  EXPECT_EQ(order(), "pqar");
  m.library.dropOnRow(uid('r'), uid('p'), pinnedGroup, false);  // upper half of p: above it
  EXPECT_EQ(order(), "rpqa");
  m.library.dropOnRow(uid('r'), uid('r'), pinnedGroup, true);  // on itself
  EXPECT_EQ(order(), "rpqa");

  m.library.dragFrom = recentGroup;
  m.library.dropOnRow(uid('q'), uid('b'), recentGroup, false);  // from recent to recent: nothing
  EXPECT_EQ(order(), "rpqa");
  m.library.dragFrom = pinnedGroup;
  m.library.dropOnRow(uid('q'), uid('b'), recentGroup, false);  // out of the pinned group
  EXPECT_EQ(order(), "rpa");

  lib.folder('x', "X", 1);
  lib.model->library.reloadList();
  m.library.moveToFolder(uid('b'), uid('x'), true);
  m.library.dragFrom = SideGroup{SideGroup::Kind::folder, uid('x')};
  m.library.dropOnRow(uid('b'), uid('q'), recentGroup,
                      false);  // out of the folder, with its notice
  EXPECT_EQ(m.store->rowFor(uid('b'))->folder, std::nullopt);
  EXPECT_EQ(m.notice(), t("app.folder.removed"));
}

}  // namespace
}  // namespace tvn
