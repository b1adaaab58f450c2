// Pin, archive, trash, restore, deletion and filing, one operation at a time on the same
// small library: what each writes (and queues for the service), what it shows, its notice,
// what its undo brings back, and what it leaves of the drafts list's selection.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "library_fixture.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using testing::Library;
using testing::uid;

// a pinned, b archived, c plain, d in the trash, e filed in folder f ("Work"); newest first.
void seedLibrary(Library& lib) {
  // Change times fall from 500 to 100, so the list runs from a to e, the order in which the state
  // strings below name the drafts.
  lib.add('a', 500);
  lib.add('b', 400);
  lib.add('c', 300);
  lib.add('d', 200);
  lib.add('e', 100);
  lib.folder('f', "Work", 10);
  auto& store = *lib.model->store;
  store.setMeta(uid('a'), "pinned", true, 1);
  store.setMeta(uid('b'), "archived", true, 1);
  store.setMeta(uid('d'), "deleted", true, 1);
  store.setFolder(uid('e'), uid('f'), 1);
  lib.settle();
}

// Makes a uid for any letter, also one with no draft: z stands for an unknown uid in the cases
// below.
std::vector<std::string> uids(const std::string& letters) {
  std::vector<std::string> out;
  for (char c : letters) out.push_back(uid(c));
  return out;
}

// Takes the first character of each uid. The set is sorted, so the letters come out in
// alphabetical order whatever order they were chosen in.
std::string chosenLetters(const AppModel& m) {
  std::string out;
  for (const auto& u : m.library.chosen()) out += u.front();
  return out;
}

// After the colon come the draft's marks: p pinned, a archived, t in the trash, f filed in folder
// f. They can stand together, as in a:pt for a pinned draft that was trashed.
const char* kStart = "a:p b:a c: d:t e:f";

struct OpCase {
  std::string name;
  std::function<void(AppModel&)> op;
  // In order of uid and field, not of writing: restoring d, c and z is expected as c, d, z.
  std::vector<std::string> writes;       // the draft-metadata outbox afterwards
  std::string state;                     // the drafts afterwards
  std::optional<std::string> notice;     // none: no notice
  // Trashing one draft offers no undo while trashing many does, so the check is for its presence
  // as well as its effect.
  std::optional<std::string> afterUndo;  // the drafts after the notice's undo; none: no undo
  // Operations on a single draft leave it alone. Those on many take drafts out of it, though not
  // alike: archiving a, b, c, d and z drops both c and d, while trashing a, c, d and z drops just
  // c, which it did trash, and keeps d.
  std::string chosen = "cd";             // the selection afterwards (it starts as c and d)
};

// Each case runs on a freshly seeded library and is checked in the same steps: the queued writes,
// the list the operation left, the notice and the selection, then the store through a reload. The
// undo has to come last because it changes the drafts again.
TEST(LibraryOps, EachOperationWritesQueuesNoticesAndUndoes) {
  const std::string f = uid('f');
  const std::vector<OpCase> cases = {
      {"pin",
       [](AppModel& m) { m.library.setPinned(uid('c'), true); },
       {"c pinned=1"},
       "a:p b:a c:p d:t e:f",
       std::nullopt,
       std::nullopt},
      {"pinning an archived draft unarchives it",
       [](AppModel& m) { m.library.setPinned(uid('b'), true); },
       {"b archived=0", "b pinned=1"},
       "a:p b:p c: d:t e:f",
       std::nullopt,
       std::nullopt},
      {"pinning a pinned draft writes nothing",
       [](AppModel& m) { m.library.setPinned(uid('a'), true); },
       {},
       kStart,
       std::nullopt,
       std::nullopt},
      {"toggle unpins",
       [](AppModel& m) { m.library.togglePin(uid('a')); },
       {"a pinned=0"},
       "a: b:a c: d:t e:f",
       std::nullopt,
       std::nullopt},
      {"pinning an unknown uid",
       [](AppModel& m) { m.library.setPinned(uid('z'), true); },
       {},
       kStart,
       std::nullopt,
       std::nullopt},
      {"archiving a pinned draft unpins it; undo pins it again",
       [](AppModel& m) { m.library.setArchived(uid('a'), true); },
       {"a archived=1", "a pinned=0"},
       "a:a b:a c: d:t e:f",
       t("library.toast.archived"),
       kStart},
      {"unarchive",
       [](AppModel& m) { m.library.toggleArchive(uid('b')); },
       {"b archived=0"},
       "a:p b: c: d:t e:f",
       t("library.toast.unarchived"),
       std::nullopt},
      {"archiving a trashed draft does nothing",
       [](AppModel& m) { m.library.setArchived(uid('d'), true); },
       {},
       kStart,
       std::nullopt,
       std::nullopt},
      {"archive many: only live drafts not archived yet; undo pins again",
       [](AppModel& m) { m.library.archiveMany(uids("abcdz"), true); },
       {"a archived=1", "a pinned=0", "c archived=1"},
       "a:a b:a c:a d:t e:f",
       t("library.toast.archived_many", {}, 2),
       kStart,
       ""},
      {"unarchive many",
       [](AppModel& m) { m.library.archiveMany(uids("bc"), false); },
       {"b archived=0"},
       "a:p b: c: d:t e:f",
       t("library.toast.unarchived_many", {}, 1),
       std::nullopt,
       "d"},
      {"archive many quietly",
       [](AppModel& m) { m.library.archiveMany(uids("c"), true, true); },
       {"c archived=1"},
       "a:p b:a c:a d:t e:f",
       std::nullopt,
       std::nullopt,
       "d"},
      {"archive many with nothing to change keeps the selection",
       [](AppModel& m) { m.library.archiveMany(uids("bd"), true); },
       {},
       kStart,
       std::nullopt,
       std::nullopt},
      {"pin many: some pinned, so all are pinned",
       [](AppModel& m) { m.library.pinMany(uids("abcd")); },
       {"b archived=0", "b pinned=1", "c pinned=1"},
       "a:p b:p c:p d:t e:f",
       t("library.toast.pinned"),
       std::nullopt,
       ""},
      {"pin many: all pinned, so all are unpinned",
       [](AppModel& m) { m.library.pinMany(uids("a")); },
       {"a pinned=0"},
       "a: b:a c: d:t e:f",
       t("library.toast.unpinned"),
       std::nullopt},
      {"pin many without a live draft",
       [](AppModel& m) { m.library.pinMany(uids("dz")); },
       {},
       kStart,
       t("library.toast.unpinned"),
       std::nullopt,
       "c"},
      {"trash",
       [](AppModel& m) { m.library.trash(uid('c')); },
       {"c deleted=1"},
       "a:p b:a c:t d:t e:f",
       t("library.toast.trashed"),
       std::nullopt},
      {"restore",
       [](AppModel& m) { m.library.restore(uid('d')); },
       {"d deleted=0"},
       "a:p b:a c: d: e:f",
       t("library.toast.restored"),
       std::nullopt},
      {"trash many: only live drafts; undo restores exactly those",
       [](AppModel& m) { m.library.trashMany(uids("acdz")); },
       {"a deleted=1", "c deleted=1"},
       "a:pt b:a c:t d:t e:f",
       t("library.toast.trashed_many", {}, 2),
       kStart,
       "d"},
      {"restore many writes every given uid",
       [](AppModel& m) { m.library.restoreMany(uids("dcz")); },
       {"c deleted=0", "d deleted=0", "z deleted=0"},
       "a:p b:a c: d: e:f",
       t("library.toast.restored_many", {}, 3),
       std::nullopt,
       ""},
      {"restore many with no uid still tells",
       [](AppModel& m) { m.library.restoreMany({}); },
       {},
       kStart,
       t("library.toast.restored_many", {}, 0),
       std::nullopt},
      {"restore many quietly",
       [](AppModel& m) { m.library.restoreMany(uids("d"), true); },
       {"d deleted=0"},
       "a:p b:a c: d: e:f",
       std::nullopt,
       std::nullopt,
       "c"},
      {"delete many for good",
       [](AppModel& m) { m.library.deleteForeverMany(uids("dc")); },
       {},
       "a:p b:a e:f",
       t("library.toast.deleted_many", {}, 2),
       std::nullopt,
       ""},
      {"empty the trash",
       [](AppModel& m) { m.library.emptyTrash(); },
       {},
       "a:p b:a c: e:f",
       std::nullopt,
       std::nullopt},
      {"file in a folder",
       [f](AppModel& m) { m.library.moveToFolder(uid('c'), f); },
       {"c folder=f"},
       "a:p b:a c:f d:t e:f",
       t("app.folder.moved", {{"name", "Work"}}),
       std::nullopt},
      {"file a trashed draft quietly",
       [f](AppModel& m) { m.library.moveToFolder(uid('d'), f, true); },
       {"d folder=f"},
       "a:p b:a c: d:tf e:f",
       std::nullopt,
       std::nullopt},
      {"take out of folders",
       [](AppModel& m) { m.library.moveToFolder(uid('e'), std::nullopt); },
       {"e folder=-"},
       "a:p b:a c: d:t e:",
       t("app.folder.removed"),
       std::nullopt},
      {"file in the folder it is in",
       [f](AppModel& m) { m.library.moveToFolder(uid('e'), f); },
       {},
       kStart,
       std::nullopt,
       std::nullopt},
      {"move many",
       [f](AppModel& m) { m.library.moveMany(uids("cez"), f); },
       {"c folder=f"},
       "a:p b:a c:f d:t e:f",
       t("app.folder.moved", {{"name", "Work"}}),
       std::nullopt,
       "d"},
      {"move many of none still tells",
       [](AppModel& m) { m.library.moveMany({}, std::nullopt); },
       {},
       kStart,
       t("app.folder.removed"),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Library lib;
    seedLibrary(lib);
    AppModel& m = *lib.model;
    // Checked before the operation, so a change in the seeding fails here and not as a wrong
    // result of each case.
    ASSERT_EQ(lib.state(), kStart);
    // One live draft and one in the trash, so the cases show which of the two an operation drops
    // from the selection.
    m.library.chosen = std::set<std::string>{uid('c'), uid('d')};
    // A clock taken now is a lower bound for the operation's own: whatever it queues has to carry
    // a later one.
    const int64_t before = m.clock();

    c.op(m);

    EXPECT_EQ(lib.writes(), c.writes);
    lib.expectClocksAfter(before);
    EXPECT_EQ(lib.state(), c.state);
    EXPECT_EQ(m.notice(), c.notice);
    EXPECT_EQ(chosenLetters(m), c.chosen);
    // The list shown is the store's.
    lib.model->library.reloadList();
    // The first check of the state saw the list as the operation updated it; after the reload it
    // comes from the store, so a difference means that the operation showed something it did not
    // save.
    EXPECT_EQ(lib.state(), c.state) << "docs differ from the store";

    auto undo = m.noticeUndo();
    // Also guards the dereference below: past this line an undo exists exactly when the case names
    // a state for it.
    ASSERT_EQ(static_cast<bool>(undo), c.afterUndo.has_value());
    if (!undo) continue;
    EXPECT_EQ(m.noticeAction(), std::nullopt);
    undo();
    EXPECT_EQ(lib.state(), *c.afterUndo);
  }
}

// A group operation writes all of its drafts or none: here the store refuses every write
// of draft c, which each group reaches after writing another draft.
TEST(LibraryOps, AGroupOperationTheStoreRefusesHalfWayChangesNothing) {
  const std::string f = uid('f');
  const std::vector<std::pair<const char*, std::function<void(AppModel&)>>> cases = {
      {"trash many", [](AppModel& m) { m.library.trashMany(uids("ac")); }},
      {"restore many", [](AppModel& m) { m.library.restoreMany(uids("dc")); }},
      {"archive many", [](AppModel& m) { m.library.archiveMany(uids("ac"), true); }},
      {"pin many", [](AppModel& m) { m.library.pinMany(uids("bc")); }},
      {"move many", [f](AppModel& m) { m.library.moveMany(uids("ac"), f); }},
      {"delete many for good", [](AppModel& m) { m.library.deleteForeverMany(uids("dc")); }},
  };
  for (const auto& [name, op] : cases) {
    SCOPED_TRACE(name);
    Library lib;
    seedLibrary(lib);
    const std::string c = uid('c');
    // Two triggers are needed because deleting for good queues nothing and would pass the first.
    // ABORT undoes only the statement that failed and keeps what the transaction did before it, so
    // the write of the first draft disappears only if the store rolls the whole group back.
    lib.exec("CREATE TRIGGER refuse_queue BEFORE INSERT ON meta_outbox WHEN NEW.uid = '" + c +
             "' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
             "CREATE TRIGGER refuse_delete BEFORE DELETE ON docs WHEN OLD.uid = '" +
             c + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_EQ(lib.state(), kStart);
    op(*lib.model);
    EXPECT_EQ(lib.writes(), std::vector<std::string>{});
    // Read before the reload, so this is the model's own list: it must not run ahead of a group
    // write that fails.
    EXPECT_EQ(lib.state(), kStart) << "the list shown changed";
    lib.model->library.reloadList();
    EXPECT_EQ(lib.state(), kStart) << "the store changed";
    // Deleting d and then failing at c would leave 4 rows.
    EXPECT_EQ(lib.integer("SELECT COUNT(*) FROM docs"), 5);
    EXPECT_EQ(lib.model->notice(), std::nullopt) << "told of a change that did not happen";
  }
}

TEST(LibraryOps, TrashingTheOpenDraftOpensTheFirstLiveOne) {
  Library lib;
  seedLibrary(lib);
  AppModel& m = *lib.model;
  // Setting the uid loads nothing in the page, so the one load counted below comes from the
  // trashing.
  m.navigation.currentUid = uid('a');

  m.library.trash(uid('a'));
  EXPECT_EQ(m.navigation.currentUid(), uid('b'));  // archived, but live
  auto loads = lib.page->argsOf("load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads.back()["record"]["uid"], uid('b'));
  EXPECT_EQ(m.navigation.liveTitle(), "Draft b");

  // a and d are in the trash already, so without b, c and e none is left to open. The model then
  // makes up a 12-character uid whose draft has no row in the store yet, and loads a blank record
  // under it.
  m.library.trashMany(uids("bce"));  // the last live drafts: a new, blank draft
  EXPECT_EQ(m.navigation.currentUid().size(), 12u);
  EXPECT_FALSE(m.store->rowFor(m.navigation.currentUid()));
  loads = lib.page->argsOf("load");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads.back()["record"], PageSession::blank(m.navigation.currentUid()));
  EXPECT_EQ(m.navigation.liveTitle(), "");

  m.library.restore(uid('c'));  // restoring never changes the open draft
  EXPECT_NE(m.navigation.currentUid(), uid('c'));
}

TEST(LibraryOps, DeletingForGoodDropsTheRowAndItsQueuedChanges) {
  Library lib;
  seedLibrary(lib);
  AppModel& m = *lib.model;
  m.library.trash(uid('c'));
  // Shows that a change is queued at all, without which the empty queue after the deletion would
  // prove nothing.
  ASSERT_EQ(lib.writes(), std::vector<std::string>{"c deleted=1"});
  m.library.deleteForever(uid('c'));
  EXPECT_TRUE(lib.writes().empty());
  EXPECT_FALSE(m.store->rowFor(uid('c')));
  EXPECT_EQ(lib.state(), "a:p b:a d:t e:f");
  EXPECT_EQ(m.notice(), t("library.toast.trashed"));  // deleting one shows nothing of its own
}

TEST(LibraryOps, PendingDraftsAreRecountedAfterTrashAndRestore) {
  Library lib;
  seedLibrary(lib);
  AppModel& m = *lib.model;
  const Bytes update{1, 2};
  // This goes past the library, straight to the store, so the reload has to follow before the
  // model's count is checked.
  m.store->addPending(uid('c'), "client", 1, update);
  m.library.reloadList();
  ASSERT_EQ(m.sync.pendingDrafts(), 1);
  int signals = 0;
  // Connected after that reload, which would otherwise add a third signal to the two expected.
  m.library.draftsChanged().connect([&] { ++signals; });
  m.library.trash(uid('c'));
  // The pending update itself stays stored: trashing only leaves the draft out of the count, and
  // restoring brings the count back to 1 without adding the update again.
  EXPECT_EQ(m.sync.pendingDrafts(), 0);
  m.library.restoreMany(uids("c"));
  EXPECT_EQ(m.sync.pendingDrafts(), 1);
  EXPECT_EQ(signals, 2);  // the search index hears of both
}

// A reload skips reading what cannot have changed, so it must still see every change: writes
// through the store (of which only the drafts written are read again), writes of another
// connection, and an edit the store refused are all read; the search index hears of every
// reload.
TEST(LibraryOps, AReloadSeesEveryChangeOfTheStore) {
  // The cases share one library and build on each other: c is pinned by the second, archived by
  // the third and keeps both marks to the end, so their order matters.
  Library lib;
  seedLibrary(lib);
  AppModel& m = *lib.model;
  int signals = 0;
  m.library.draftsChanged().connect([&] { ++signals; });
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* state;
  };
  const Case cases[] = {
      {"nothing", [] {}, kStart},
      {"a write through the store", [&] { m.store->setMeta(uid('c'), "pinned", true, m.clock()); },
       "a:p b:a c:p d:t e:f"},
      {"another connection",
       [&] { lib.exec("UPDATE docs SET archived = 1 WHERE uid = '" + uid('c') + "'"); },
       "a:p b:a c:pa d:t e:f"},
      {"writes that move drafts about",
       [&] {
         m.library.togglePin(uid('a'));
         m.library.moveToFolder(uid('e'), std::nullopt, true);
       },
       "a: b:a c:pa d:t e:"},
      {"an edit the store refused",
       [&] {
         lib.exec(
             "CREATE TRIGGER refuse BEFORE UPDATE ON docs BEGIN SELECT RAISE(ABORT, 'no'); "
             "END");
         // Brings the model up to date with the new trigger in place, so the refused edits start
         // from a list equal to the store.
         m.library.reloadList();
         m.library.trash(uid('a'));
         m.library.archiveMany(uids("e"), true);
         EXPECT_EQ(lib.state(), "a: b:a c:pa d:t e:");  // nothing shown that was not kept
         lib.exec("DROP TRIGGER refuse");
       },
       "a: b:a c:pa d:t e:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // Taken after the change, which can raise signals of its own, so that only the reload's is
    // counted.
    const int before = signals;
    m.library.reloadList();
    EXPECT_EQ(lib.state(), c.state);
    // Compares whole records, where the state strings show just the marks.
    EXPECT_EQ(m.library.docs(), m.store->list());
    EXPECT_EQ(m.library.folders(), m.store->folders());
    EXPECT_EQ(signals, before + 1);
  }
  // A note written by another connection is read with the drafts.
  lib.exec("INSERT INTO notes (uid, body, at) VALUES ('nnnnnnnnnnnn', 'From elsewhere', 5)");
  // No draft changed here, so the reload must notice a write to another table too.
  m.library.reloadList();
  ASSERT_EQ(m.log.notes().size(), 1u);
  EXPECT_EQ(m.log.notes()[0].body, "From elsewhere");
}

}  // namespace
}  // namespace tvn
