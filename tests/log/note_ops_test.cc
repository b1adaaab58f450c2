// The note operations on a real database: what each writes and queues, the clocks it takes,
// its notice and its undo, and what it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "../common/wait.h"
#include "model/l10n.h"
#include "notes_fixture.h"

namespace tvn::testing {
namespace {

using Strings = std::vector<std::string>;

class NoteOps : public NotesFixture {
 protected:
  // A thread "a" (first note) with replies b, c, d (d done) and a lone note e.
  void seedThread() {
    seed({{'a', 100, "Trip plans"},
          {'b', 200, "book train", 'a'},
          {'c', 300, "hotel", 'a'},
          {'d', 400, "visa", 'a', true},
          {'e', 500, "alone"},
          {'f', 600, "another alone"}});
  }
};

TEST_F(NoteOps, AddNormalisesTheTextAndQueuesItsFields) {
  struct Case {
    const char* name;
    std::string text;
    bool decision;
    std::optional<std::string> body;  // none: nothing stored
    Strings fields;
  };
  const std::vector<Case> cases = {
      {"breaks and ends", "  a\r\n\r\n\r\n\r\nb  ", false, "a\n\nb", {"body"}},
      {"lone CRs", "a\rb\r\r\r\rc", false, "a\nb\n\nc", {"body"}},
      {"a decision", "Ship it", true, "Ship it", {"body", "decision"}},
      {"blank", " \n\t\r\n ", true, std::nullopt, {}},
      {"empty", "", false, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed({});
    clearQueue();
    auto uid = m.log.addNote(c.text, c.decision, std::nullopt);
    ASSERT_EQ(uid.has_value(), c.body.has_value());
    Strings fields;
    for (const auto& row : queued()) fields.push_back(row.substr(2, row.find('=') - 2));
    EXPECT_EQ(fields, c.fields);
    if (!uid) continue;
    EXPECT_TRUE(Store::isUid(*uid));
    ASSERT_NE(find(*uid), nullptr);
    EXPECT_EQ(find(*uid)->body, *c.body);
    EXPECT_EQ(find(*uid)->decision, c.decision);
    m.log.deleteNote(*uid);
  }
}

TEST_F(NoteOps, AddKeepsTheFirstTenThousandCharactersAfterTrimming) {
  // Each "e" + combining acute is one character of two code points.
  std::string text = "   ";
  for (int i = 0; i < 12000; ++i) text += "e\xCC\x81";
  auto uid = m.log.addNote(text, false, std::nullopt);
  ASSERT_TRUE(uid);
  EXPECT_EQ(find(*uid)->body.size(), 10000u * 3);
}

TEST_F(NoteOps, AddToAThreadResolvesRepliesAndReopensAFinishedThread) {
  seed({{'a', 100, "first", 0, true}, {'b', 200, "reply", 'a'}, {'c', 300, "open first"}});
  // Named through a reply: stored under the thread's first note, which is reopened.
  auto added = m.log.addNote("more", false, uid('b'));
  ASSERT_TRUE(added);
  EXPECT_EQ(find(*added)->line, uid('a'));
  EXPECT_FALSE(find(uid('a'))->done);
  EXPECT_EQ(m.notice(), t("log.back_thread_toast"));
  EXPECT_EQ(m.noticeUndo(), nullptr);

  // An open thread: no notice. An unknown uid is stored as given.
  m.notice = std::nullopt;
  auto open = m.log.addNote("to c", false, uid('c'));
  EXPECT_EQ(find(*open)->line, uid('c'));
  EXPECT_FALSE(m.notice());
  auto elsewhere = m.log.addNote("to z", false, uid('z'));
  EXPECT_EQ(find(*elsewhere)->line, uid('z'));
  clearQueue();
  auto decided = m.log.addNote("decided", true, uid('c'));
  EXPECT_EQ(queued(), (Strings{find(*decided)->uid.substr(0, 1) + " body=decided",
                               find(*decided)->uid.substr(0, 1) + " decision=1",
                               find(*decided)->uid.substr(0, 1) + " line=c"}));
}

TEST_F(NoteOps, AFailedAddKeepsNothingAndSaysSo) {
  lib.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON note_outbox BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_EQ(m.log.addNote("will it stay?", false, std::nullopt), std::nullopt);
  EXPECT_EQ(m.notice(), t("log.not_saved"));
  EXPECT_TRUE(m.log.notes().empty());
  EXPECT_EQ(lib.integer("SELECT COUNT(*) FROM notes"), 0);
}

// A note the store refused is kept when the program quits, and the next start stores it at
// the time it was written; a later note sent from the same field has taken its place.
TEST_F(NoteOps, RefusedNotesAreKeptOverAQuitAndStoredAtTheNextStart) {
  seed({{'a', 100, "Trip plans"}});
  lib.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON note_outbox BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_FALSE(m.log.addNote("first try", false, std::nullopt));
  EXPECT_FALSE(m.log.addNote("book the ferry", true, uid('a')));
  lib.exec("DROP TRIGGER refuse");
  ASSERT_TRUE(m.log.addNote("second try", false, std::nullopt));
  bool quit = false;
  m.prepareToQuit([&] { quit = true; });
  runUntil([&] { return quit; });
  ASSERT_TRUE(quit);

  const auto files = NotesLog::keptFiles(m.store->url());
  lib.restart();
  AppModel& again = *lib.model;
  EXPECT_EQ(again.notice(), t("app.store.restored"));
  again.log.reload();
  // The notes written in one moment may share their millisecond: their order among
  // themselves is not asked here.
  std::vector<std::string> bodies;
  for (const auto& note : again.log.notes()) bodies.push_back(note.body);
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (Strings{"Trip plans", "book the ferry", "second try"}));
  auto kept = std::find_if(again.log.notes().begin(), again.log.notes().end(),
                           [](const NoteRow& note) { return note.body == "book the ferry"; });
  ASSERT_NE(kept, again.log.notes().end());
  EXPECT_EQ(kept->line, uid('a'));
  EXPECT_TRUE(kept->decision);
  for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

TEST_F(NoteOps, MarkingDoneCountsTheThreadAndUndoes) {
  struct Case {
    const char* name;
    Strings uids;
    Strings written;  // done rows
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"a thread's first note", {uid('a')}, {"a done=1"}, t("log.done_thread_toast", {}, 3)},
      {"a reply", {uid('b')}, {"b done=1"}, t("log.done_toast")},
      {"a lone note", {uid('e')}, {"e done=1"}, t("log.done_toast")},
      {"two, one already off", {uid('d'), uid('e')}, {"e done=1"}, t("log.done_some", {}, 1)},
      {"two open", {uid('f'), uid('e')}, {"e done=1", "f done=1"}, t("log.done_some", {}, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seedThread();
    m.log.markNotesDone(c.uids);
    EXPECT_EQ(queued(), c.written);
    EXPECT_EQ(queuedClocks().size(), 1u);  // one clock for all
    EXPECT_EQ(m.notice(), c.notice);
    clearQueue();
    undo();
    Strings reopened = c.written;
    for (auto& row : reopened) row.back() = '0';
    EXPECT_EQ(queued(), reopened);
    EXPECT_EQ(loaded(), "fed*cba");
  }
}

TEST_F(NoteOps, MarkingDoneWithNothingToMarkDoesNothing) {
  seedThread();
  for (const Strings& uids : {Strings{}, Strings{uid('d')}, Strings{uid('z'), uid('d')}}) {
    m.log.markNotesDone(uids);
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(m.notice());
  }
  // A thread's replies go off with its first note without being written.
  m.log.markNotesDone({uid('a')});
  EXPECT_EQ(NotesLog::offNotes(m.log.notes()),
            (std::set<std::string>{uid('a'), uid('b'), uid('c'), uid('d')}));
}

TEST_F(NoteOps, MarkingBackReopensTheThreadOfAReply) {
  seed({{'a', 100, "first", 0, true}, {'b', 200, "reply", 'a'}, {'c', 300, "done", 0, true}});
  m.log.markNoteBack(uid('b'));
  EXPECT_EQ(queued(), Strings{"a done=0"});
  EXPECT_EQ(m.notice(), t("log.back_thread_toast"));
  clearQueue();
  undo();
  EXPECT_EQ(queued(), Strings{"a done=1"});

  clearQueue();
  m.log.markNoteBack(uid('c'));
  EXPECT_EQ(queued(), Strings{"c done=0"});
  EXPECT_EQ(m.notice(), t("log.back_toast"));

  // A finished thread's first note: reopened, with the thread's notice.
  clearQueue();
  m.log.markNoteBack(uid('a'));
  EXPECT_EQ(queued(), Strings{"a done=0"});
  EXPECT_EQ(m.notice(), t("log.back_thread_toast"));
  // Nothing left to reopen: the same notice, and an undo that changes nothing.
  clearQueue();
  m.log.markNoteBack(uid('a'));
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(m.notice(), t("log.back_thread_toast"));
  undo();
  EXPECT_TRUE(queued().empty());
}

TEST_F(NoteOps, MovingIntoAThreadTakesTheRepliesAlong) {
  seed({{'a', 100, "old thread", 0, true},
        {'b', 150, "its reply", 'a'},
        {'c', 200, "moving first"},
        {'d', 300, "reply of c", 'c'},
        {'e', 400, "reply of c", 'c'}});
  lib.exec("UPDATE notes SET line_clock = 9000000000000000000 WHERE uid = '" + uid('e') + "'");
  m.log.setNoteLine(uid('c'), uid('b'));  // into a's thread, named through its reply
  EXPECT_EQ(queued(), (Strings{"a done=0", "c line=a", "d line=a", "e line=a"}));
  // One clock for the move, except where a stored clock was higher; the reopening has its
  // own.
  EXPECT_EQ(lib.integer("SELECT COUNT(DISTINCT clock) FROM note_outbox WHERE field = 'line'"), 2);
  EXPECT_EQ(lib.integer("SELECT clock FROM note_outbox WHERE field = 'line' AND uid = '" +
                        uid('e') + "'"),
            9000000000000000001);
  EXPECT_EQ(NotesLog::matters(m.log.notes()).size(), 1u);
}

TEST_F(NoteOps, MovesThatChangeNothing) {
  seed({{'a', 100, "first"}, {'b', 200, "reply", 'a'}, {'c', 50, "older lone"}, {'e', 300, "x"}});
  struct Case {
    const char* name;
    char note;
    std::optional<std::string> into;
  };
  const std::vector<Case> cases = {
      {"into its own thread", 'b', uid('a')},
      {"a first note into its reply", 'a', uid('b')},
      {"into itself", 'e', uid('e')},
      {"into a thread that began later", 'c', uid('a')},
      {"a note that is no reply, out", 'e', std::nullopt},
      {"not loaded", 'z', uid('a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.log.setNoteLine(uid(c.note), c.into);
    EXPECT_TRUE(queued().empty());
  }
  // Out of a thread: an empty line, the empty target counting as none.
  m.log.setNoteLine(uid('b'), std::string());
  EXPECT_EQ(queued(), Strings{"b line="});
}

TEST_F(NoteOps, DecisionsAndTheirReversal) {
  seed({{'a', 100, "decided", 0, false, true, true}, {'b', 200, "plain"}});
  m.log.setNoteDecision(uid('a'), false);
  EXPECT_EQ(queued(), (Strings{"a decision=0", "a reversed=0"}));
  EXPECT_EQ(queuedClocks().size(), 1u);
  clearQueue();
  m.log.setNoteDecision(uid('b'), true);
  EXPECT_EQ(queued(), Strings{"b decision=1"});
  clearQueue();
  // Reversal is written for any existing note, loaded or not.
  lib.exec("UPDATE notes SET deleted = 1 WHERE uid = '" + uid('b') + "'");
  m.log.setNoteReversed(uid('b'), true);
  m.log.setNoteReversed(uid('z'), true);
  EXPECT_EQ(queued(), Strings{"b reversed=1"});
  EXPECT_FALSE(m.notice());
}

TEST_F(NoteOps, DeletingEmptiesTheBodyAndUndoBringsItBack) {
  seed({{'a', 100, "secret plan"}});
  m.log.deleteNote(uid('a'));
  EXPECT_EQ(queued(), Strings{"a deleted=1"});
  EXPECT_EQ(stored('a', "body"), "");
  EXPECT_EQ(loaded(), "");
  EXPECT_EQ(m.notice(), t("log.deleted"));
  clearQueue();
  undo();
  EXPECT_EQ(queued(), (Strings{"a body=secret plan", "a deleted=0"}));
  EXPECT_EQ(queuedClocks().size(), 1u);
  EXPECT_EQ(loaded(), "a");
}

TEST_F(NoteOps, AnUndoAfterTheModelIsGoneDoesNothing) {
  seed({{'a', 100, "x"}});
  m.log.deleteNote(uid('a'));
  auto action = m.noticeUndo();
  ASSERT_TRUE(action);
  lib.restart();
  action();  // must not touch the destroyed model
  EXPECT_EQ(lib.model->log.notes().size(), 0u);
}

TEST_F(NoteOps, CopyingPutsPlainTextOnTheClipboard) {
  seed({{'a', 100, "Plan #Work#  and  #home  "}});
  m.log.copyNote(uid('a'));
  ASSERT_TRUE(port.clipboard);
  EXPECT_EQ(port.clipboard->text, "Plan Work and home");
  EXPECT_FALSE(port.clipboard->html);
  EXPECT_EQ(m.notice(), t("log.copied"));
  EXPECT_TRUE(queued().empty());
}

TEST_F(NoteOps, GatheringMakesADraftOfTheNotesOldestFirst) {
  seed({{'a', 300, "third #x"}, {'b', 100, "a\nb"}, {'c', 200, "  \n\n  second \n\n"}});
  m.log.gatherNotes({uid('a'), uid('c'), uid('b'), uid('z')});
  const std::string open = m.navigation.currentUid();
  auto record = m.store->record(open);
  ASSERT_TRUE(record);
  auto doc = nlohmann::json::parse(record->json.value_or("null"));
  const nlohmann::json expected = {
      {"type", "doc"},
      {"content",
       {{{"type", "paragraph"},
         {"content",
          {{{"type", "text"}, {"text", "a"}},
           {{"type", "hardBreak"}},
           {{"type", "text"}, {"text", "b"}}}}},
        {{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "second"}}}}},
        {{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "third x"}}}}}}}};
  EXPECT_EQ(doc, expected);
  const DocRow* row = m.library.docRow(open);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->words, 5);
  EXPECT_EQ(row->title, "");
  EXPECT_TRUE(queued().empty());

  // Only blank notes: no draft.
  seed({{'d', 100, "   "}});
  const auto drafts = m.library.docs().size();
  m.log.gatherNotes({uid('d')});
  EXPECT_EQ(m.library.docs().size(), drafts);
}

}  // namespace
}  // namespace tvn::testing
