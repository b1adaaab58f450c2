// The log page on the real model in a real window: the filters and the query with their
// chips, a tag link, choosing notes and acting on them, pick mode, the reply target, the
// thread view with its composer, Escape in each mode, and the empty texts.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "../../log/notes_fixture.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "model/l10n.h"
#include "views/log/chip.h"
#include "views/log/log_column.h"
#include "views/log/log_fonts.h"
#include "views/log/log_view.h"
#include "views/log/matter_view.h"
#include "views/log/note_field.h"
#include "views/log/note_line.h"
#include "views/log/note_text.h"
#include "views/shared/menu_items.h"
#include "views/shared/stylesheet.h"

namespace tvn::testing {
namespace {

class LogViewTest : public NotesFixture {
 protected:
  void SetUp() override { L10n::use("en"); }
  void TearDown() override {
    window_.reset();
    L10n::reset();
  }

  void show() {
    window_ = std::make_unique<Gtk::Window>();
    view_ = Gtk::make_managed<LogView>(m);
    window_->set_child(*view_);
    window_->set_default_size(900, 1200);
    window_->present();
    ASSERT_TRUE(test::runUntil([&] { return window_->get_mapped(); }));
    // The faces are in place before anything is pointed at: their arrival lays the notes
    // out again and moves the links. The application loads them soon after it starts.
    ASSERT_TRUE(test::runUntil([] { return LogFonts::shared().finished(); }, 60000));
    settle();
  }
  // Runs what the page put off to the next turn of the loop.
  void settle() {
    test::runUntil([] { return !g_main_context_pending(nullptr); }, 2000);
  }

  // The letters of the notes whose rows are on screen, in order.
  std::string rows() {
    settle();
    std::string out;
    for (auto* line : view_->lines()) out += line->args().note.uid.front();
    return out;
  }
  std::string shown() { return letters(view_->shown()); }
  static std::string letters(const std::vector<NoteRow>& list) {
    std::string out;
    for (const auto& n : list) out += n.uid.front();
    return out;
  }
  NoteLine* line(char letter) {
    settle();
    for (auto* line : view_->lines())
      if (line->args().note.uid == uid(letter)) return line;
    return nullptr;
  }
  std::vector<std::string> chipTexts() {
    std::vector<std::string> out;
    for (auto* child = view_->chips().get_first_child(); child; child = child->get_next_sibling())
      if (auto* chip = dynamic_cast<Chip*>(child)) out.push_back(chip->shown());
    return out;
  }
  Chip* chip(const std::string& text) {
    for (auto* child = view_->chips().get_first_child(); child; child = child->get_next_sibling())
      if (auto* c = dynamic_cast<Chip*>(child); c && c->shown() == text) return c;
    return nullptr;
  }

  // A small log, newest first when loaded: a thread p (p, q), a decision, tagged notes and
  // a done one.
  void seedLog() {
    seed({
        {'a', 1000, "Book the #train for #Trip"},
        {'b', 2000, "Done already", 0, true},
        {'c', 3000, "Decided to go by #trip train", 0, false, true},
        {'p', 4000, "Trip plans"},
        {'q', 5000, "hotel near the station", 'p'},
        {'e', 6000, "Unrelated note"},
    });
  }

  // `n` notes "note 0", "note 1"... one after another, in the log.
  void seedPlain(int n) {
    for (int i = 0; i < n; ++i) {
      NoteChange change;
      change.body = "note " + std::to_string(i);
      ASSERT_TRUE(m.store->writeNote(Store::newUid(), change, 1, 1000 + i));
    }
    m.log.reload();
  }

  // A button's click, as a pointer or the keyboard gives it.
  static void click(Gtk::Button* button) {
    ASSERT_NE(button, nullptr);
    g_signal_emit_by_name(button->gobj(), "clicked");
  }
  bool searchHasFocus() {
    auto* focus = window_->get_focus();
    return focus && focus->is_ancestor(view_->searchField());
  }

  std::unique_ptr<Gtk::Window> window_;
  LogView* view_ = nullptr;
};

TEST_F(LogViewTest, TheQueryAndTheChipsFilterTheRows) {
  seedLog();
  show();
  EXPECT_EQ(rows(), "eqpca");
  EXPECT_FALSE(view_->chipsRow().get_visible());
  EXPECT_TRUE(view_->composer().get_visible());

  view_->openSearch();
  settle();
  EXPECT_TRUE(view_->searchField().get_visible());
  EXPECT_TRUE(searchHasFocus());
  EXPECT_FALSE(view_->composer().get_visible()) << "search mode hides the composer";
  EXPECT_TRUE(view_->chipsRow().get_visible()) << "an inventory while searching";
  EXPECT_EQ(chipTexts(), (std::vector<std::string>{"Done 1", "Decision 1", "#Trip 2", "#train 1"}));

  view_->searchField().set_text("  TRAIN ");
  EXPECT_EQ(rows(), "ca");
  view_->searchField().set_text("   ");
  EXPECT_EQ(rows(), "eqpca") << "a query of spaces is no filter";

  // The decision chip, then the done chip, switch their filters.
  click(chip("Decision 1"));
  EXPECT_EQ(rows(), "c");
  EXPECT_TRUE(view_->state().filter.onlyDecisions);
  click(chip("Done 1"));
  EXPECT_EQ(rows(), "");
  EXPECT_EQ(view_->emptyText().get_text().raw(), t("log.none"));
  click(chip("Decision 1"));
  EXPECT_EQ(rows(), "b") << "done notes listed by the done filter";
  EXPECT_TRUE(line('b')->args().showDone);

  // Closing search keeps the filters: the chips row shows them, removable.
  view_->closeSearch();
  settle();
  EXPECT_TRUE(view_->chipsRow().get_visible());
  EXPECT_EQ(chipTexts(), (std::vector<std::string>{"Done x"}));
  click(chip("Done x"));
  settle();
  EXPECT_FALSE(view_->chipsRow().get_visible());
  EXPECT_EQ(rows(), "eqpca");
}

TEST_F(LogViewTest, ATagLinkFiltersTheLogAndTwoTagsNeedBoth) {
  seedLog();
  show();
  ASSERT_EQ(line('a')->paragraphs(), (std::vector<std::string>{"Book the #train for #Trip"}));
  // The links are found where they are drawn; the text between them is no link.
  const auto areas = line('a')->block().linkAreas();
  ASSERT_EQ(areas.size(), 2u);
  auto linkAtArea = [&](const Gdk::Rectangle& area, double dx) {
    NoteLine* row = line('a');
    double x = 0, y = 0;
    EXPECT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(row->block().gobj()),
                                                 GTK_WIDGET(row->gobj()), area.get_x() + dx,
                                                 area.get_y() + area.get_height() / 2.0, &x, &y));
    return row->linkAt(x, y);
  };
  EXPECT_EQ(linkAtArea(areas[0], 2), "tvn-tag://train");
  EXPECT_EQ(linkAtArea(areas[1], 2), "tvn-tag://trip");
  EXPECT_EQ(linkAtArea(areas[0], -8), std::nullopt) << "the word before the link";

  EXPECT_TRUE(line('a')->openLink(*linkAtArea(areas[1], 2))) << "the page's own link";
  EXPECT_EQ(rows(), "ca");
  EXPECT_EQ(view_->state().filter.tags, (std::vector<std::string>{"trip"}));
  EXPECT_EQ(chipTexts(), (std::vector<std::string>{"#Trip x"}));

  // Another scheme is left to the system's default.
  EXPECT_FALSE(line('a')->openLink("https://example.com"));

  // The keyboard reaches the links one by one, and Enter opens the one it is on.
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 and the XTest library";
  ASSERT_TRUE(keyboard.focus(*window_));
  NoteText& text = line('a')->block();
  ASSERT_TRUE(text.get_focusable());
  ASSERT_TRUE(text.child_focus(Gtk::DirectionType::TAB_FORWARD));
  EXPECT_EQ(text.focusedLink(), 0u);
  ASSERT_TRUE(text.child_focus(Gtk::DirectionType::TAB_FORWARD));
  EXPECT_EQ(text.focusedLink(), 1u);
  EXPECT_FALSE(text.child_focus(Gtk::DirectionType::TAB_FORWARD)) << "past the last link";
  ASSERT_TRUE(text.child_focus(Gtk::DirectionType::TAB_BACKWARD));
  EXPECT_EQ(text.focusedLink(), 0u);
  ASSERT_TRUE(text.has_focus());
  keyboard.tap("Return");
  ASSERT_TRUE(test::runUntil([&] { return view_->state().filter.tags.size() == 2; }));
  EXPECT_EQ(view_->state().filter.tags, (std::vector<std::string>{"trip", "train"}));
  EXPECT_EQ(rows(), "a") << "both tags";

  // A click on a link with the pointer: the tag's chip takes it off again.
  click(chip("#train x"));
  EXPECT_EQ(rows(), "ca");
  NoteLine* row = line('a');
  const auto area = row->block().linkAreas()[0];
  keyboard.pointAt(row->block(), area.get_x() + 2, area.get_y() + area.get_height() / 2.0);
  keyboard.press(true);
  keyboard.press(false);
  ASSERT_TRUE(test::runUntil([&] { return view_->state().filter.tags.size() == 2; }));
  EXPECT_EQ(rows(), "a");
}

TEST_F(LogViewTest, ChosenNotesAreMarkedDoneOrGatheredTogether) {
  seedLog();
  show();
  EXPECT_FALSE(view_->chooseBar().get_visible());
  line('e')->controlClick();
  line('a')->controlClick();
  settle();
  EXPECT_TRUE(view_->chooseBar().get_visible());
  EXPECT_EQ(view_->chosenCount().get_text().raw(), "2 selected");
  EXPECT_TRUE(line('e')->block().has_css_class("tvn-note-chosen"));
  EXPECT_FALSE(line('q')->block().has_css_class("tvn-note-chosen"));

  view_->markChosenDone();
  settle();
  EXPECT_EQ(rows(), "qpc");
  EXPECT_EQ(stored('e', "done"), "1");
  EXPECT_EQ(stored('a', "done"), "1");
  EXPECT_FALSE(view_->chooseBar().get_visible());
  EXPECT_EQ(*m.notice(), t("log.done_some", {}, 2));

  // Gathering makes one draft of the chosen notes and opens it.
  const auto drafts = m.library.docs().size();
  line('c')->controlClick();
  line('q')->controlClick();
  settle();
  view_->gatherChosen();
  settle();
  EXPECT_EQ(m.library.docs().size(), drafts + 1);
  EXPECT_TRUE(view_->state().chosen.empty());
}

TEST_F(LogViewTest, PickModePutsANoteIntoAnotherThread) {
  seedLog();
  show();
  EXPECT_FALSE(view_->pickBar().get_visible());
  line('e')->runMenu("log.put_in");
  settle();
  EXPECT_TRUE(view_->pickBar().get_visible());
  EXPECT_EQ(line('e')->args().pick, NotePick::dim) << "its own thread";
  EXPECT_EQ(line('p')->args().pick, NotePick::pickable);
  EXPECT_EQ(line('q')->args().pick, NotePick::pickable);
  EXPECT_FALSE(line('e')->get_can_target());

  line('q')->pickClick();
  settle();
  EXPECT_FALSE(view_->pickBar().get_visible());
  EXPECT_EQ(stored('e', "line"), uid('p')) << "a reply's target stands for its thread";
  EXPECT_EQ(line('p')->hint().get_visible(), true);

  // The cancel link ends pick mode without a change.
  line('c')->runMenu("log.put_in");
  settle();
  ASSERT_TRUE(view_->pickBar().get_visible());
  click(&view_->pickCancel());
  settle();
  EXPECT_FALSE(view_->pickBar().get_visible());
  EXPECT_EQ(line('c')->args().pick, NotePick::none);
  EXPECT_TRUE(line('c')->args().note.line.empty());
}

TEST_F(LogViewTest, TheComposerSavesRepliesAndKeepsItsTextThroughSearch) {
  seedLog();
  show();
  NoteField* field = view_->composerField();
  ASSERT_NE(field, nullptr);
  // The field stands in the content column at the column's width.
  EXPECT_GT(field->get_width(), 300);
  EXPECT_GT(field->get_height(), 10);
  EXPECT_FALSE(view_->sendShown());
  field->setText("   \n ");
  EXPECT_FALSE(view_->sendShown());
  view_->save();
  EXPECT_EQ(m.log.notes().size(), 6u) << "a blank note is not saved";

  // Reply to e: the reply line names it; the text survives a round trip through search.
  line('e')->runMenu("log.add_to");
  settle();
  field = view_->composerField();
  EXPECT_EQ(view_->replyName().get_text().raw(), "Unrelated note");
  field->setText("follow-up");
  EXPECT_TRUE(view_->sendShown());
  view_->state().decision = true;
  view_->openSearch();
  settle();
  view_->closeSearch();
  settle();
  field = view_->composerField();
  EXPECT_EQ(field->text(), "follow-up");
  EXPECT_TRUE(view_->state().compose);

  view_->save();
  settle();
  ASSERT_EQ(m.log.notes().size(), 7u);
  const NoteRow& added = m.log.notes().front();
  EXPECT_EQ(added.body, "follow-up");
  EXPECT_EQ(added.line, uid('e'));
  EXPECT_TRUE(added.decision);
  EXPECT_EQ(view_->composerField()->text(), "");
  EXPECT_FALSE(view_->state().decision);
  EXPECT_FALSE(view_->state().compose);
  EXPECT_FALSE(view_->sendShown());
}

TEST_F(LogViewTest, TheThreadViewListsTheThreadAndItsComposerJoinsIt) {
  seedLog();
  show();
  ASSERT_TRUE(line('p')->hint().get_visible());
  click(&line('p')->hint());
  settle();
  MatterView* thread = view_->matterView();
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(m.log.logMatter(), uid('p'));
  EXPECT_EQ(thread->countLabel().get_text().raw(), "2 notes");
  ASSERT_EQ(thread->lines().size(), 2u);
  EXPECT_EQ(thread->lines()[0]->args().note.uid, uid('p')) << "oldest first";
  EXPECT_FALSE(thread->lines()[0]->hint().get_visible());
  const auto& keys = thread->lines()[0]->menuKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "log.select"), 0);

  thread->field().setText("  ");
  EXPECT_FALSE(thread->sendShown());
  thread->save();
  EXPECT_EQ(m.log.notes().size(), 6u);
  thread->field().setText("one more");
  EXPECT_TRUE(thread->sendShown());
  thread->save();
  settle();
  ASSERT_EQ(view_->matterView(), thread) << "the same page, with the new note";
  EXPECT_EQ(thread->countLabel().get_text().raw(), "3 notes");
  EXPECT_EQ(thread->lines().back()->args().note.body, "one more");
  EXPECT_EQ(thread->field().text(), "");

  // Done on the first note: the header says so.
  thread->lines()[0]->runMenu("log.done_thread");
  settle();
  EXPECT_EQ(thread->countLabel().get_text().raw(), "3 notes \u00b7 " + t("log.done"));
  EXPECT_EQ(thread->lines()[1]->menuKeys().front(), "log.back_to_log");

  EXPECT_TRUE(view_->escape());
  settle();
  EXPECT_EQ(view_->matterView(), nullptr);
  EXPECT_FALSE(m.log.logMatter());
}

TEST_F(LogViewTest, EscapeEndsPickModeThenTheChoiceThenSearch) {
  seedLog();
  show();
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 and the XTest library";
  ASSERT_TRUE(keyboard.focus(*window_));
  view_->openSearch();
  line('a')->controlClick();
  settle();
  line('c')->runMenu("log.put_in");
  settle();
  ASSERT_TRUE(searchHasFocus());
  auto& s = view_->state();
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return !s.pickFor; }, 3000));
  EXPECT_FALSE(s.chosen.empty());
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return s.chosen.empty(); }, 3000));
  EXPECT_TRUE(s.searching);
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return !s.searching; }, 3000));
  EXPECT_FALSE(view_->escape()) << "nothing left to end";

  // In a thread, Escape goes back to the log.
  m.log.logMatter = uid('p');
  settle();
  ASSERT_NE(view_->matterView(), nullptr);
  view_->matterView()->backButton().grab_focus();
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return view_->matterView() == nullptr; }, 3000));
}

// A right click on a note opens its menu whole, every entry in sight without scrolling inside
// it, and beside the note rather than over it: for the newest note and for the oldest.
TEST_F(LogViewTest, ANotesRightClickMenuOpensWholeBesideTheNote) {
  seedLog();
  show();
  test::FakeKeyboard pointer;
  if (!pointer.usable()) GTEST_SKIP() << "needs X11 and the XTest library";
  ASSERT_TRUE(pointer.focus(*window_));
  Gtk::Popover* popped = nullptr;
  auto listening = PopupMenu::shown().connect([&](Gtk::Popover& p) { popped = &p; });
  for (char letter : {'e', 'a'}) {
    SCOPED_TRACE(std::string(1, letter));
    popped = nullptr;
    NoteLine* row = line(letter);
    ASSERT_NE(row, nullptr);
    pointer.moveTo(row->block(), 0.3, 0.5);
    pointer.press(true, 3);
    pointer.press(false, 3);
    ASSERT_TRUE(test::runUntil([&] { return popped && popped->get_mapped(); })) << "a menu shows";
    settle();
    EXPECT_EQ(popped->get_parent(), row) << "the menu belongs to the note clicked";
    EXPECT_TRUE(test::menuShowsWhole(*popped)) << "every entry shows without scrolling";
    EXPECT_TRUE(test::menuClearOf(*popped, *row)) << "the menu lies over its note";
    popped->popdown();
    ASSERT_TRUE(test::runUntil([&] { return !popped->get_mapped(); }));
    popped = nullptr;
    settle();
  }
  listening.disconnect();
}

TEST_F(LogViewTest, EmptyTexts) {
  show();
  EXPECT_TRUE(view_->emptyRow().get_visible());
  EXPECT_EQ(view_->emptyText().get_text().raw(), t("log.empty"));
  EXPECT_FALSE(view_->chipsRow().get_visible());
  EXPECT_TRUE(view_->composer().get_visible());
  EXPECT_EQ(rows(), "");

  seed({{'a', 1000, "first", 0, true}, {'b', 2000, "second", 'a'}});
  settle();
  EXPECT_EQ(view_->emptyText().get_text().raw(), t("log.all_done"));
  EXPECT_EQ(rows(), "");

  seed({{'c', 3000, "open"}});
  settle();
  EXPECT_FALSE(view_->emptyRow().get_visible());
  EXPECT_EQ(rows(), "c");
  // A logMatter naming a single note shows the log.
  m.log.logMatter = uid('c');
  settle();
  EXPECT_EQ(view_->matterView(), nullptr);
  EXPECT_EQ(rows(), "c");
}

}  // namespace
}  // namespace tvn::testing

namespace tvn::testing {
namespace {

TEST_F(LogViewTest, ALongLogMakesRowsOnlyForWhatIsVisible) {
  seedPlain(400);
  show();
  EXPECT_EQ(view_->shown().size(), 400u);
  // GTK keeps a bounded number of rows around the visible ones (about 200 in GTK 4.8), never
  // one per note.
  EXPECT_LT(view_->lines().size(), 300u);
}

TEST_F(LogViewTest, SettingTheWholeQueryFiltersOnce) {
  // A query put in at once (pasted, or set by the page) lists once: the log does not show
  // every note for the moment the field is empty.
  seedLog();
  show();
  view_->openSearch();
  settle();
  view_->searchField().set_text("train");
  EXPECT_EQ(rows(), "ca");
  // The list's length after each change it reports.
  std::vector<guint> sizes;
  auto* model = G_LIST_MODEL(view_->list().get_model()->gobj());
  auto note = +[](GListModel* changed, guint, guint, guint, gpointer data) {
    static_cast<std::vector<guint>*>(data)->push_back(g_list_model_get_n_items(changed));
  };
  const gulong watch = g_signal_connect(model, "items-changed", G_CALLBACK(note), &sizes);
  view_->searchField().set_text("trip");
  EXPECT_EQ(rows(), "pca");
  view_->searchField().set_text("book");
  g_signal_handler_disconnect(model, watch);
  EXPECT_EQ(rows(), "a");
  // The whole log is six items: the head and five notes.
  for (auto size : sizes) EXPECT_LE(size, 4u) << "the whole log was listed in between";
}

TEST_F(LogViewTest, TheRowsFillThePageAndTheLastHasRoomUnderIt) {
  // Under the application's stylesheet the rows reach the page's bottom edge; scrolled to
  // the end, the last note stands above the room where the choose bar floats.
  Stylesheet::install();
  seedPlain(60);
  show();
  auto& list = view_->list();
  EXPECT_TRUE(test::rowsReachTheBottom(list));
  const auto y = test::bottomAtTheEnd(list, [&]() -> Gtk::Widget* {
    auto lines = view_->lines();
    if (lines.empty() || lines.back()->args().note.uid != view_->shown().back().uid) return nullptr;
    return lines.back();
  });
  ASSERT_TRUE(y);
  EXPECT_GT(*y, list.get_height() - 140.0);
  EXPECT_LE(*y, list.get_height() - 110.0);
}

TEST_F(LogViewTest, TheMarginShowsTheMarksInOrderAndFollowsTheNote) {
  seedLog();
  show();
  auto marks = [&](char letter) {
    // The margin's words before the time.
    NoteLine* row = line(letter);
    if (!row) return std::string("(no row)");
    const std::string shown = row->margin().shown();
    const auto space = shown.rfind(' ');
    return space == std::string::npos ? std::string() : shown.substr(0, space);
  };
  EXPECT_EQ(marks('c'), t("log.decision"));
  EXPECT_EQ(marks('e'), "");
  m.log.setNoteDecision(uid('e'), true);
  settle();
  EXPECT_EQ(marks('e'), t("log.decision")) << "the row follows its note";
  m.log.setNoteDecision(uid('b'), true);
  view_->state().filter.onlyDone = true;
  view_->refresh();
  EXPECT_EQ(marks('b'), t("log.done") + " " + t("log.decision"));
  m.log.setNoteDecision(uid('b'), false);
  settle();
  EXPECT_EQ(marks('b'), t("log.done"));
}

TEST_F(LogViewTest, RowsFollowTheQueryWhileTheListReusesThem) {
  // More notes than the list keeps rows for, so that each query moves notes into rows that
  // showed others.
  for (int i = 0; i < 300; ++i) {
    NoteChange change;
    change.body = "note " + std::to_string(i) + (i % 3 == 0 ? " red" : "") +
                  (i % 2 == 0 ? " #even" : " #odd");
    ASSERT_TRUE(m.store->writeNote(Store::newUid(), change, 1, 1000 + i));
  }
  m.log.reload();
  show();
  view_->openSearch();
  settle();
  for (const char* query : {"red", "", "odd", "red", "note 29", "", "even"}) {
    SCOPED_TRACE(query);
    view_->searchField().set_text(query);
    settle();
    const auto& shown = view_->shown();
    const auto lines = view_->lines();
    ASSERT_FALSE(lines.empty());
    ASSERT_LE(lines.size(), shown.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i]->args().note.uid, shown[i].uid) << "row " << i;
      const auto paragraphs = lines[i]->paragraphs();
      ASSERT_EQ(paragraphs.size(), 1u);
      EXPECT_EQ(paragraphs[0], shown[i].body) << "row " << i;
    }
  }
}

// Texts showing the same note share its laid-out paragraphs (a list trades its rows for
// others all the time); each still breaks the lines at its own width when its links are
// looked up, whichever text used the shared layout last.
TEST(NoteTextTest, TextsOfOneNoteAtTwoWidthsEachFindTheirOwnLinks) {
  Gtk::Window window;
  Gtk::Box box(Gtk::Orientation::VERTICAL);
  const std::string body = "Pack the bags and the #maps";
  NoteText narrow, wide;
  LogColumn narrowColumn(narrow, 120, 0), wideColumn(wide, 560, 0);
  box.append(narrowColumn);
  box.append(wideColumn);
  window.set_child(box);
  window.set_default_size(600, 400);
  for (auto* text : {&narrow, &wide}) text->set(body, false, false, 24, 8);
  window.present();
  ASSERT_TRUE(test::runUntil([&] {
    return narrow.get_width() == 120 && wide.get_width() == 560 && !narrow.linkAreas().empty();
  }));
  EXPECT_GT(narrow.get_height(), wide.get_height()) << "the narrow text wraps";

  // In turns, so that each query follows one at the other width.
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    std::vector<int> tops;
    for (auto* text : {&narrow, &wide}) {
      const auto areas = text->linkAreas();
      ASSERT_EQ(areas.size(), 1u);
      const double x = areas[0].get_x() + 2, y = areas[0].get_y() + areas[0].get_height() / 2.0;
      EXPECT_EQ(text->linkAt(x, y), "tvn-tag://maps");
      tops.push_back(areas[0].get_y());
    }
    EXPECT_GE(tops[0] - tops[1], 24) << "the narrow text's link on a later line";
  }
  // Another note in one of them leaves the other as it was.
  narrow.set("Nothing tagged here", false, false, 24, 8);
  ASSERT_TRUE(test::runUntil([&] { return narrow.linkAreas().empty(); }));
  EXPECT_EQ(narrow.paragraphs(), (std::vector<std::string>{"Nothing tagged here"}));
  EXPECT_EQ(wide.paragraphs(), (std::vector<std::string>{body}));
  EXPECT_EQ(wide.linkAreas().size(), 1u);
  window.unset_child();
}

}  // namespace
}  // namespace tvn::testing
