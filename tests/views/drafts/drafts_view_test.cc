// The drafts page on the real model and store, shown in a window under the test display:
// choosing with clicks and keys, the bulk bar's actions with their notices and undo, the
// folder menu, the empty states, and finding a trashed draft by search.
#include "views/drafts/drafts_view.h"

#include <gtest/gtest.h>

#include <functional>

#include <gtkmm/popover.h>
#include <gtkmm/window.h>

#include "../../model/library_fixture.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "model/draft_search.h"
#include "model/l10n.h"
#include "views/shared/stylesheet.h"

namespace tvn {
namespace {

using testing::uid;

class DraftsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    // Drafts a to f, f newest; the list shows "fedcba".
    for (char c = 'a'; c <= 'f'; ++c) shelf.add(c, 1000 + (c - 'a') * 10);
    shelf.folder('x', "Work", 1);
    shelf.settle();
    shelf.model->noticeSecond = std::chrono::milliseconds(60000);
    shelf.model->ask = [this](const Question& question, std::function<void()> confirmed) {
      asked.push_back(question);
      if (answerYes) confirmed();
    };
    view = std::make_unique<DraftsView>(*shelf.model);
    window.set_default_size(1000, 700);
    window.set_child(*view);
    window.present();
    ASSERT_TRUE(test::runUntil([&] { return view->rowOf(uid('a')) != nullptr; }));
  }

  void TearDown() override {
    window.unset_child();
    view.reset();
    L10n::reset();
  }

  std::string chosen() {
    std::string out;
    for (const DocRow* d : view->rows())
      if (shelf.model->library.chosen().contains(d->uid)) out += d->uid.front();
    return out;
  }
  std::string listed() { return testing::Library::letters(view->rows()); }
  // Whether the list shows the matches of the search field's text, which are searched off
  // the main loop.
  bool answered() {
    return !view->searching() &&
           view->listedQuery() == DraftsList::trimQuery(view->searchField().get_text().raw());
  }
  // Puts `text` in the search field at once, as a paste does, and waits for its matches.
  void searchFor(const std::string& text) {
    view->searchField().set_text(text);
    ASSERT_TRUE(test::runUntil([&] { return answered(); })) << text;
  }
  // The list for the field's text with the store's own search on the main loop.
  std::string byTheStore() {
    const DraftsPage page{view->searchField().get_text().raw(), view->state().sort};
    return testing::Library::letters(DraftsList::rows(
        shelf.model->library, page, DraftsList::storeSearch(*shelf.model->store)));
  }
  void clickBar(DraftsList::BulkAction action) {
    auto* button = dynamic_cast<Gtk::Button*>(view->bulkBar().button(action));
    ASSERT_NE(button, nullptr);
    press(*button);
  }
  // A click as the button reports it, at once (activation clicks only a moment later).
  static void press(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
  std::string notice() { return shelf.model->notice().value_or(""); }
  // Runs the main loop until nothing is pending: layout and drawing are done.
  static void settle() {
    test::runUntil([] { return !g_main_context_pending(nullptr); }, 2000);
  }

  testing::Library shelf;
  Gtk::Window window;
  std::unique_ptr<DraftsView> view;
  std::vector<Question> asked;
  bool answerYes = true;
};

TEST_F(DraftsViewTest, ClicksOpenOrChooseWithShiftAndControl) {
  test::FakeKeyboard pointer;
  if (!pointer.usable()) GTEST_SKIP() << "no X test extension";
  pointer.focus(window);
  // A click on a tab sets the filter. The first click into a fresh window can be taken by
  // the pointer's arrival, so the tab is clicked until it answers.
  auto& library = shelf.model->library;
  for (int i = 0; i < 3 && library.draftsFilter() != DraftsFilter::pinned; ++i) {
    pointer.click(view->tab(DraftsFilter::pinned));
    test::runUntil([&] { return library.draftsFilter() == DraftsFilter::pinned; }, 2000);
  }
  ASSERT_EQ(library.draftsFilter(), DraftsFilter::pinned);
  pointer.click(view->tab(DraftsFilter::all));
  ASSERT_TRUE(test::runUntil([&] { return library.draftsFilter() == DraftsFilter::all; }));
  settle();  // the rows laid out again where they will be clicked
  // Shift-click without an anchor toggles and anchors; a Shift-click further adds the range.
  pointer.click(view->rowOf(uid('e'))->card(), "Shift_L");
  ASSERT_TRUE(test::runUntil([&] { return chosen() == "e"; }));
  pointer.click(view->rowOf(uid('b'))->card(), "Shift_L");
  ASSERT_TRUE(test::runUntil([&] { return chosen() == "edcb"; }));
  // With drafts chosen a plain click toggles; Control-click toggles too.
  pointer.click(view->rowOf(uid('c'))->card());
  ASSERT_TRUE(test::runUntil([&] { return chosen() == "edb"; }));
  pointer.click(view->rowOf(uid('f'))->card(), "Control_L");
  ASSERT_TRUE(test::runUntil([&] { return chosen() == "fedb"; }));
  EXPECT_EQ(view->anchor(), uid('f'));
  // Every row shows its circle while anything is chosen; the circle toggles its draft.
  EXPECT_EQ(view->rowOf(uid('a'))->pick().get_opacity(), 1);
  pointer.click(view->rowOf(uid('a'))->pick());
  ASSERT_TRUE(test::runUntil([&] { return chosen() == "fedba"; }));
  // The pin button of a row acts on its draft only, never on the choice.
  shelf.model->library.chosen = std::set<std::string>{};
  settle();
  pointer.click(view->rowOf(uid('d'))->pinButton());
  ASSERT_TRUE(test::runUntil([&] { return shelf.state().find("d:p") != std::string::npos; }));
  EXPECT_EQ(chosen(), "");
  EXPECT_NE(shelf.model->navigation.currentUid(), uid('d'));
  // With nothing chosen a plain click opens the draft.
  pointer.click(view->rowOf(uid('c'))->card());
  ASSERT_TRUE(test::runUntil([&] { return shelf.model->navigation.currentUid() == uid('c'); }));
  EXPECT_EQ(shelf.model->navigation.route(), Route::doc);
}

TEST_F(DraftsViewTest, APlainClickOnATrashedDraftDoesNothing) {
  shelf.model->navigation.route = Route::drafts;
  shelf.model->library.trash(uid('b'));
  shelf.model->library.draftsFilter = DraftsFilter::trash;
  const auto before = shelf.model->navigation.currentUid();
  view->click(uid('b'), Gdk::ModifierType{});
  test::runUntil([] { return !g_main_context_pending(nullptr); }, 500);
  EXPECT_EQ(shelf.model->navigation.currentUid(), before);
  EXPECT_EQ(shelf.model->navigation.route(), Route::drafts);
  EXPECT_EQ(chosen(), "");
  view->click(uid('b'), Gdk::ModifierType::CONTROL_MASK);
  EXPECT_EQ(chosen(), "b");
}

TEST_F(DraftsViewTest, KeysChooseAllTrashEscapeAndSearch) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
  // The keyboard stays where the window put it: the page's keys need no row clicked first.
  ASSERT_TRUE(keyboard.focus(window));
  keyboard.tap("a", true);
  ASSERT_TRUE(test::runUntil([&] { return chosen() == "fedcba"; }));
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return chosen().empty(); }));
  EXPECT_EQ(view->anchor(), std::nullopt);
  // Delete trashes the chosen drafts of the list, with a notice whose undo restores them.
  view->choose(uid('e'), false);
  view->choose(uid('c'), true);
  keyboard.tap("Delete");
  ASSERT_TRUE(test::runUntil([&] { return listed() == "fba"; }));
  EXPECT_EQ(notice(), "3 drafts moved to the trash");
  shelf.model->noticeUndo()();
  ASSERT_TRUE(test::runUntil([&] { return listed() == "fedcba"; }));
  // Control-F goes to the search field, where Control-A and Delete are the field's.
  keyboard.tap("f", true);
  ASSERT_TRUE(test::runUntil([&] { return view->searchField().has_focus(); }));
  view->choose(uid('a'), false);
  keyboard.tap("a", true);
  keyboard.tap("Delete");
  test::runUntil([] { return !g_main_context_pending(nullptr); }, 500);
  EXPECT_EQ(chosen(), "a");
  EXPECT_EQ(listed(), "fedcba");
  // Escape empties the choice first, and only then leaves the field.
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return chosen().empty(); }));
  EXPECT_TRUE(view->searchField().has_focus());
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return !view->searchField().has_focus(); }));
  // Escape left the field for the list, where arrows move along the rows and Return opens
  // the focused one.
  keyboard.tap("Down");
  keyboard.tap("Return");
  ASSERT_TRUE(test::runUntil([&] { return shelf.model->navigation.currentUid() == uid('e'); }));
}

TEST_F(DraftsViewTest, TheBulkBarActsOnTheChosenDraftsWithNoticesAndUndo) {
  using A = DraftsList::BulkAction;
  auto& library = shelf.model->library;
  EXPECT_FALSE(view->bulkRevealer().get_reveal_child());
  view->choose(uid('e'), false);
  view->choose(uid('d'), false);
  ASSERT_TRUE(view->bulkRevealer().get_reveal_child());
  EXPECT_EQ(view->bulkBar().count().get_text().raw(), "2 selected");

  clickBar(A::pin);
  EXPECT_EQ(shelf.state(), "a: b: c: d:p e:p f:");
  EXPECT_EQ(notice(), t("library.toast.pinned"));
  EXPECT_FALSE(view->bulkRevealer().get_reveal_child());  // the choice went with the action

  // Both pinned: the button unpins.
  view->choose(uid('e'), false);
  view->choose(uid('d'), false);
  EXPECT_EQ(view->bulkBar().button(A::pin), nullptr);
  clickBar(A::unpin);
  EXPECT_EQ(shelf.state(), "a: b: c: d: e: f:");

  view->choose(uid('a'), false);
  view->choose(uid('b'), false);
  clickBar(A::archive);
  EXPECT_EQ(listed(), "fedc");
  EXPECT_EQ(notice(), "2 drafts archived");
  shelf.model->noticeUndo()();
  EXPECT_EQ(listed(), "fedcba");

  view->choose(uid('f'), false);
  clickBar(A::trash);
  EXPECT_EQ(listed(), "edcba");
  EXPECT_EQ(notice(), "1 draft moved to the trash");
  shelf.model->noticeUndo()();
  EXPECT_EQ(listed(), "fedcba");

  library.draftsFilter = DraftsFilter::archived;
  library.archiveMany({uid('c')}, true, true);
  view->choose(uid('c'), false);
  clickBar(A::unarchive);
  EXPECT_EQ(listed(), "");
  EXPECT_EQ(notice(), "1 draft back from the archive");

  library.trashMany({uid('a'), uid('b')});
  library.draftsFilter = DraftsFilter::trash;
  EXPECT_EQ(listed(), "ba");
  view->choose(uid('a'), false);
  clickBar(A::restore);
  EXPECT_EQ(listed(), "b");
  EXPECT_EQ(notice(), "1 draft restored");

  // Delete forever asks first; declining deletes nothing and keeps the choice.
  view->choose(uid('b'), false);
  answerYes = false;
  clickBar(A::deleteForever);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].message, "Delete 1 draft forever?");
  EXPECT_TRUE(asked[0].destructive);
  EXPECT_EQ(listed(), "b");
  EXPECT_EQ(chosen(), "b");
  answerYes = true;
  clickBar(A::deleteForever);
  EXPECT_EQ(listed(), "");
  EXPECT_EQ(notice(), "1 draft deleted for good");
  EXPECT_EQ(shelf.state(), "a: c: d: e: f:");
}

TEST_F(DraftsViewTest, AChosenDraftOutsideTheListIsCountedButNotActedUpon) {
  view->choose(uid('f'), false);
  view->choose(uid('e'), false);
  shelf.model->library.setArchived(uid('f'), true);  // leaves the list from elsewhere
  EXPECT_EQ(view->bulkBar().count().get_text().raw(), "2 selected");
  press(*view->bulkBar().button(DraftsList::BulkAction::trash));
  EXPECT_EQ(shelf.state(), "a: b: c: d: e:t f:a");
  EXPECT_EQ(shelf.model->library.chosen(), std::set<std::string>{uid('f')});
  EXPECT_TRUE(view->bulkRevealer().get_reveal_child());
}

TEST_F(DraftsViewTest, TheFolderMenuMovesTheChosenDraftsInAndOut) {
  view->choose(uid('b'), false);
  view->choose(uid('c'), false);
  auto* menu =
      dynamic_cast<Gtk::MenuButton*>(view->bulkBar().button(DraftsList::BulkAction::folder));
  ASSERT_NE(menu, nullptr);
  // The menu's sections as it opens with the drafts chosen then.
  auto sections = [&] {
    menu->popup();
    const auto model = menu->get_menu_model();
    menu->popdown();
    return model ? model->get_n_items() : 0;
  };
  // Nothing chosen is filed yet: one folder, no way out.
  EXPECT_EQ(sections(), 1);
  view->bulkBar().activate_action("bulk.move-to", Glib::Variant<Glib::ustring>::create(uid('x')));
  EXPECT_EQ(shelf.state(), "a: b:x c:x d: e: f:");
  EXPECT_EQ(notice(), "Moved to Work");
  view->choose(uid('b'), false);
  EXPECT_EQ(sections(), 2);  // the folders, then taking out
  view->bulkBar().activate_action("bulk.move-out");
  EXPECT_EQ(shelf.state(), "a: b: c:x d: e: f:");
  // Without folders there is no folder menu at all.
  shelf.model->library.deleteFolder(uid('x'));
  view->choose(uid('a'), false);
  EXPECT_EQ(view->bulkBar().button(DraftsList::BulkAction::folder), nullptr);
}

TEST_F(DraftsViewTest, EachFilterShowsItsEmptyStateAndChangingItEndsTheChoice) {
  auto& library = shelf.model->library;
  view->choose(uid('a'), false);
  struct Case {
    DraftsFilter filter;
    bool title;
    std::string body;
  };
  const Case cases[] = {{DraftsFilter::pinned, false, t("library.empty.pinned")},
                        {DraftsFilter::archived, false, t("library.empty.archived")},
                        {DraftsFilter::trash, false, t("library.empty.trash")}};
  for (const auto& c : cases) {
    library.draftsFilter = c.filter;
    EXPECT_TRUE(library.chosen().empty());
    EXPECT_FALSE(view->showsList());
    EXPECT_EQ(view->emptyTitle().get_visible(), c.title);
    EXPECT_EQ(view->emptyBody().get_text().raw(), c.body);
    EXPECT_FALSE(view->noteLabel().get_visible());
    EXPECT_FALSE(view->emptyTrashButton().get_visible());
    EXPECT_EQ(view->sortPull().get_visible(), c.filter != DraftsFilter::trash);
  }
  library.draftsFilter = DraftsFilter::all;
  EXPECT_TRUE(view->showsList());
  searchFor("  ");
  EXPECT_FALSE(view->showsList() == false);  // blanks are no query for the list
  searchFor("zzzz");
  EXPECT_FALSE(view->showsList());
  EXPECT_FALSE(view->emptyTitle().get_visible());
  EXPECT_EQ(view->emptyBody().get_text().raw(), "No drafts match “zzzz”.");
  searchFor("");
  // The library itself empty: the title and body of a new library.
  for (char c = 'a'; c <= 'f'; ++c) library.deleteForever(uid(c));
  EXPECT_TRUE(view->emptyTitle().get_visible());
  EXPECT_EQ(view->emptyTitle().get_text().raw(), t("library.empty.title"));
  EXPECT_EQ(view->countLabel().get_text().raw(), "0 drafts");
}

TEST_F(DraftsViewTest, ASearchInTheTrashFindsTrashedDraftsToRestore) {
  auto& library = shelf.model->library;
  shelf.exec("UPDATE docs SET plain = 'the lighthouse keeper' WHERE uid = '" + uid('d') + "'");
  shelf.settle();
  library.trash(uid('d'));
  library.trash(uid('e'));
  library.draftsFilter = DraftsFilter::trash;
  EXPECT_EQ(view->tabCount(DraftsFilter::trash).get_text().raw(), "2");
  EXPECT_TRUE(view->emptyTrashButton().get_visible());
  EXPECT_TRUE(view->noteLabel().get_visible());
  searchFor("lighthouse");
  EXPECT_EQ(listed(), "d");
  searchFor("nowhere");
  EXPECT_EQ(listed(), "");
  EXPECT_FALSE(view->emptyTrashButton().get_visible());  // hidden though the trash is not empty
  EXPECT_EQ(view->tabCount(DraftsFilter::trash).get_text().raw(), "2");
  // Emptying asks, then deletes every trashed draft, not only those the query leaves.
  library.draftsFilter = DraftsFilter::all;
  library.draftsFilter = DraftsFilter::trash;
  searchFor("lighthouse");
  press(view->emptyTrashButton());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].message, t("library.confirm.empty_title"));
  EXPECT_TRUE(asked[0].destructive);
  EXPECT_EQ(shelf.state(), "a: b: c: f:");
}

TEST_F(DraftsViewTest, TheOrderAndFolderMenusChangeTheList) {
  shelf.exec("UPDATE docs SET words = 10 * (unicode(substr(uid, 1, 1)) % 3)");
  shelf.settle();
  view->setSort(LibrarySort::words);
  EXPECT_EQ(listed(), "ebdafc");
  EXPECT_EQ(
      dynamic_cast<Gtk::Label*>(view->sortPull().get_child()->get_first_child())->get_text().raw(),
      t("library.sort.words"));
  view->choose(uid('a'), false);
  view->setSort(LibrarySort::updated);  // a new order keeps the choice
  EXPECT_EQ(chosen(), "a");
  shelf.model->library.moveMany({uid('b')}, uid('x'));
  view->activate_action("drafts.folder", Glib::Variant<Glib::ustring>::create(uid('x')));
  EXPECT_EQ(listed(), "b");
  EXPECT_EQ(chosen(), "");
  EXPECT_TRUE(view->folderPull().get_visible());
  // A deleted folder reads as all folders.
  shelf.model->library.deleteFolder(uid('x'));
  EXPECT_FALSE(view->folderPull().get_visible());
}

TEST_F(DraftsViewTest, TypingAndErasingALetterAtATimeNarrowsAndWidensTheList) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
  shelf.exec("UPDATE docs SET plain = 'the lighthouse keeper' WHERE uid IN ('" + uid('b') + "', '" +
             uid('e') + "')");
  shelf.exec("UPDATE docs SET plain = 'a light rain' WHERE uid = '" + uid('c') + "'");
  shelf.settle();
  ASSERT_TRUE(keyboard.focus(window));
  keyboard.tap("f", true);  // the page's own key puts the keyboard in its search field
  ASSERT_TRUE(test::runUntil([&] { return view->searchField().has_focus(); }));
  auto& field = view->searchField();
  struct Step {
    const char* key;
    const char* text;
    std::string listed;
  };
  // Each letter's matches are those of the store's own search, in the page's order.
  const Step steps[] = {{"l", "l", "ecb"},         {"i", "li", "ecb"},
                        {"g", "lig", "ecb"},       {"h", "ligh", "ecb"},
                        {"t", "light", "ecb"},     {"h", "lighth", "eb"},
                        {"x", "lighthx", ""},      {"BackSpace", "lighth", "eb"},
                        {"BackSpace", "light", "ecb"}};
  for (const auto& step : steps) {
    keyboard.tap(step.key);
    ASSERT_TRUE(test::runUntil([&] { return field.get_text().raw() == step.text && answered(); }))
        << step.text;
    EXPECT_EQ(listed(), step.listed) << step.text;
    EXPECT_EQ(listed(), byTheStore()) << step.text;
  }
  EXPECT_TRUE(view->clearButton().get_visible());
  for (int i = 0; i < 5; ++i) keyboard.tap("BackSpace");
  ASSERT_TRUE(test::runUntil([&] { return field.get_text().raw().empty() && answered(); }));
  EXPECT_EQ(listed(), "fedcba");
  EXPECT_FALSE(view->clearButton().get_visible());
}

TEST_F(DraftsViewTest, AnAnswerToOlderTextNeverReplacesTheList) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
  shelf.exec("UPDATE docs SET plain = 'the lighthouse keeper' WHERE uid = '" + uid('d') + "'");
  shelf.settle();
  ASSERT_TRUE(keyboard.focus(window));
  keyboard.tap("f", true);
  ASSERT_TRUE(test::runUntil([&] { return view->searchField().has_focus(); }));
  auto& field = view->searchField();
  // Typed and erased faster than searched: the answers to the words on the way come back
  // after the field changed again, and each is dropped.
  keyboard.type("lighthouse");
  ASSERT_TRUE(test::runUntil([&] { return field.get_text().raw() == "lighthouse"; }));
  for (int i = 0; i < 10; ++i) keyboard.tap("BackSpace");
  ASSERT_TRUE(test::runUntil([&] { return field.get_text().raw().empty(); }));
  // Everything asked before is answered before this is: the worker answers in order.
  bool idle = false;
  auto probe = [](Store& store, bool& flag) -> Task<void> {
    co_await DraftSearch::shared().searchUids(store, "lighthouse", false, 1);
    flag = true;
  }(*shelf.model->store, idle);
  ASSERT_TRUE(test::runUntil([&] { return idle; }));
  settle();
  EXPECT_EQ(view->listedQuery(), "");
  EXPECT_FALSE(view->searching());
  EXPECT_EQ(listed(), "fedcba");

  // The same with a word typed last: the list ends with that word's matches, and only those.
  keyboard.type("keeper");
  ASSERT_TRUE(test::runUntil([&] { return field.get_text().raw() == "keeper" && answered(); }));
  EXPECT_EQ(listed(), "d");
  EXPECT_EQ(listed(), byTheStore());
}

TEST_F(DraftsViewTest, TheFolderMenuAndTheTabCountsFollowTheLibrary) {
  auto& library = shelf.model->library;
  auto entries = [&] {
    std::vector<std::string> out;
    auto menu = view->folderMenu();
    for (int i = 0; menu && i < menu->get_n_items(); ++i) {
      const auto label =
          menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
      out.push_back(
          Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get().raw());
    }
    return out;
  };
  const std::string all = t("library.folder.all");
  EXPECT_EQ(entries(), (std::vector<std::string>{all, "Work"}));
  searchFor("Draft");  // a query leaves the menu as it is
  EXPECT_EQ(entries(), (std::vector<std::string>{all, "Work"}));
  // The entries the pull-down's popover shows once opened.
  auto shown = [&] {
    auto& pull = view->folderPull();
    pull.popup();
    std::vector<std::string> out;
    std::function<void(Gtk::Widget&, bool)> walk = [&](Gtk::Widget& w, bool inEntry) {
      inEntry = inEntry || std::string(gtk_widget_get_css_name(w.gobj())) == "modelbutton";
      if (auto* label = dynamic_cast<Gtk::Label*>(&w); label && inEntry)
        out.push_back(label->get_text().raw());
      for (auto* c = w.get_first_child(); c; c = c->get_next_sibling()) walk(*c, inEntry);
    };
    if (auto* popover = pull.get_popover()) walk(*popover, false);
    pull.popdown();
    return out;
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{all, "Work"}));
  library.renameFolder(uid('x'), "Home");
  EXPECT_EQ(entries(), (std::vector<std::string>{all, "Home"}));
  EXPECT_EQ(shown(), (std::vector<std::string>{all, "Home"}));
  const std::string added = library.newFolder();
  EXPECT_EQ(entries().size(), 3u);
  EXPECT_EQ(shown(), entries());
  library.moveMany({uid('b')}, uid('x'));
  view->activate_action("drafts.folder", Glib::Variant<Glib::ustring>::create(uid('x')));
  EXPECT_EQ(dynamic_cast<Gtk::Label*>(view->folderPull().get_child()->get_first_child())
                ->get_text()
                .raw(),
            "Home");
  library.deleteFolder(added);
  EXPECT_EQ(entries(), (std::vector<std::string>{all, "Home"}));

  EXPECT_FALSE(view->tabCount(DraftsFilter::pinned).get_visible());
  library.togglePin(uid('a'));
  EXPECT_EQ(view->tabCount(DraftsFilter::pinned).get_text().raw(), "1");
  library.setArchived(uid('c'), true);
  EXPECT_EQ(view->tabCount(DraftsFilter::archived).get_text().raw(), "1");
  library.trashMany({uid('d'), uid('e')});
  EXPECT_EQ(view->tabCount(DraftsFilter::trash).get_text().raw(), "2");
  EXPECT_EQ(view->countLabel().get_text().raw(), "3 drafts");
  shelf.model->noticeUndo()();
  EXPECT_FALSE(view->tabCount(DraftsFilter::trash).get_visible());
  EXPECT_EQ(view->countLabel().get_text().raw(), "5 drafts");
}

TEST_F(DraftsViewTest, RowsComeBackWithTheirDraftsAfterTheListWasEmpty) {
  auto& library = shelf.model->library;
  auto showsItsDraft = [&] {
    for (const DocRow* d : view->rows()) {
      auto* row = view->rowOf(d->uid);
      if (!row || row->title().get_text().raw() != d->title) return false;
    }
    return true;
  };
  ASSERT_EQ(listed(), "fedcba");
  library.chosen =
      std::set<std::string>{uid('a'), uid('b'), uid('c'), uid('d'), uid('e'), uid('f')};
  clickBar(DraftsList::BulkAction::trash);
  EXPECT_EQ(listed(), "");
  EXPECT_FALSE(view->showsList());
  // The rows the hidden list keeps are no draft's row now.
  for (char c = 'a'; c <= 'f'; ++c) EXPECT_EQ(view->rowOf(uid(c)), nullptr) << c;
  shelf.model->noticeUndo()();
  EXPECT_EQ(listed(), "fedcba");
  EXPECT_TRUE(view->showsList());
  EXPECT_TRUE(showsItsDraft());
  // Fewer drafts than before, and a query matching none and then some.
  library.trash(uid('f'));
  EXPECT_EQ(listed(), "edcba");
  searchFor("zzzz");
  EXPECT_FALSE(view->showsList());
  searchFor("Draft b");
  EXPECT_EQ(listed(), "b");
  EXPECT_TRUE(showsItsDraft());
  EXPECT_EQ(view->rowOf(uid('e')), nullptr);
  searchFor("");
  EXPECT_EQ(listed(), "edcba");
  EXPECT_TRUE(showsItsDraft());
  view->choose(uid('c'), false);
  EXPECT_EQ(view->rowOf(uid('c'))->pick().get_opacity(), 1);
}

TEST_F(DraftsViewTest, ALongListFillsItsRowsAndTheyFollowEveryChange) {
  // More drafts than the first frame shows: the rest come over the next frames, and each
  // row shows its own draft through an order change, a query and a choice.
  for (char c = 'g'; c <= 'z'; ++c) shelf.add(c, 1000 + (c - 'a') * 10);
  for (char c = 'A'; c <= 'Z'; ++c) shelf.add(c, 500 + (c - 'A') * 10);
  shelf.settle();
  auto model = view->list().get_model();
  ASSERT_EQ(view->rows().size(), 52u);
  ASSERT_TRUE(
      test::runUntil([&] { return g_list_model_get_n_items(G_LIST_MODEL(model->gobj())) == 52; }));
  auto showsItsDraft = [&] {
    for (const DocRow* d : view->rows()) {
      auto* row = view->rowOf(d->uid);
      if (row && row->title().get_text().raw() != d->title) return false;
    }
    return true;
  };
  EXPECT_TRUE(showsItsDraft());
  EXPECT_NE(view->rowOf(uid('A')), nullptr);  // the last row, made though out of sight
  view->setSort(LibrarySort::title);
  EXPECT_EQ(view->rows().front()->uid, uid('a'));  // "Draft a" ties with "Draft A", newer first
  EXPECT_TRUE(showsItsDraft());
  searchFor("Draft");
  EXPECT_TRUE(showsItsDraft());
  view->choose(uid('A'), false);
  ASSERT_NE(view->rowOf(uid('A')), nullptr);
  EXPECT_EQ(view->rowOf(uid('A'))->pick().get_opacity(), 1);
  EXPECT_EQ(view->rowOf(uid('Z'))->pick().get_opacity(), 1);  // every row shows its circle
}

TEST_F(DraftsViewTest, ALongListWidenedAgainByTheSearchShowsItsRowsFirstInSight) {
  // Erasing a query that matched two drafts lists all 52 again: the rows in sight show their
  // drafts with the answer, and the places under them come back over the next frames, each
  // row with its own draft.
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "no X test extension";
  for (char c = 'g'; c <= 'z'; ++c) shelf.add(c, 1000 + (c - 'a') * 10);
  for (char c = 'A'; c <= 'Z'; ++c) shelf.add(c, 500 + (c - 'A') * 10);
  shelf.exec("UPDATE docs SET plain = 'the lighthouse keeper' WHERE uid IN ('" + uid('b') + "', '" +
             uid('y') + "')");
  shelf.settle();
  auto model = view->list().get_model();
  auto places = [&] { return g_list_model_get_n_items(G_LIST_MODEL(model->gobj())); };
  ASSERT_TRUE(test::runUntil([&] { return places() == 52; }));
  ASSERT_TRUE(keyboard.focus(window));
  keyboard.tap("f", true);
  ASSERT_TRUE(test::runUntil([&] { return view->searchField().has_focus(); }));
  for (const char* key : {"l", "i", "g", "h", "t", "h"}) keyboard.tap(key);
  ASSERT_TRUE(test::runUntil([&] { return answered() && listed() == "yb"; }));
  for (int i = 0; i < 6; ++i) keyboard.tap("BackSpace");
  ASSERT_TRUE(test::runUntil([&] {
    return view->searchField().get_text().empty() && answered() && view->rows().size() == 52;
  }));
  for (char c : std::string("zyxw")) {  // the newest, at the top
    auto* row = view->rowOf(uid(c));
    ASSERT_NE(row, nullptr) << c;
    EXPECT_EQ(row->title().get_text().raw(), "Draft " + std::string(1, c));
  }
  ASSERT_TRUE(test::runUntil([&] { return places() == 52; }));
  for (const DocRow* d : view->rows()) {
    auto* row = view->rowOf(d->uid);
    ASSERT_NE(row, nullptr) << d->title;
    EXPECT_EQ(row->title().get_text().raw(), d->title);
  }
}

TEST_F(DraftsViewTest, TheListFillsThePageAndLeavesRoomUnderItsLastRow) {
  // The rows reach down to the page's bottom edge; scrolled to the end, the last row stands
  // above the room where the bulk bar floats. The application's stylesheet is in force.
  Stylesheet::install();
  for (char c = 'g'; c <= 'z'; ++c) shelf.add(c, 1000 + (c - 'a') * 10);
  for (char c = 'A'; c <= 'Z'; ++c) shelf.add(c, 500 + (c - 'A') * 10);
  shelf.settle();
  auto& list = view->list();
  ASSERT_TRUE(test::runUntil(
      [&] { return g_list_model_get_n_items(G_LIST_MODEL(list.get_model()->gobj())) == 52; }));
  settle();
  EXPECT_TRUE(test::rowsReachTheBottom(list));
  const auto y = test::bottomAtTheEnd(list, [&] { return view->rowOf(uid('A')); });
  ASSERT_TRUE(y);
  EXPECT_GT(*y, list.get_height() - 130.0);
  EXPECT_LE(*y, list.get_height() - 100.0);
  EXPECT_EQ(view->rowOf(uid('B'))->get_margin_bottom(), 0);
}

}  // namespace
}  // namespace tvn
