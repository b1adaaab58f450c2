// The command palette and the account footer and menu in the real main window: Ctrl+K opens
// the palette through the application's shortcut, typing filters, the arrows move the
// selection, Return runs and Escape closes; the footer follows the account, and the account
// menu offers what the sign-in and sync state allow, with the usage card at its top.
#include <gtest/gtest.h>

#include <algorithm>

#include <giomm/menu.h>
#include <gtkmm/application.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>

#include "../../common/stand_in_service.h"
#include "account/account.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../gui/main_window_fixture.h"
#include "model/command_table.h"
#include "model/l10n.h"
#include "platform/keyring_fake.h"
#include "views/sidebar/account_footer.h"
#include "views/sidebar/account_menu.h"
#include "views/shared/anchor.h"
#include "views/window/app_menus.h"
#include "views/shared/menu_items.h"
#include "views/palette/palette_view.h"
#include "views/sidebar/sidebar_view.h"

namespace tvn {
namespace {

// The tests that press Ctrl+K need this: the menus are built on the application and the window is
// added to it, so the shortcut has somewhere to arrive. The other tests drive the window alone.
Glib::RefPtr<Gtk::Application> application() {
  return test::registeredApplication("com.tavrin.test.palette");
}

// The labels of a menu model, depth first: "-" between sections, "title >" for a submenu
// followed by its entries indented, "[usage]" and "[plan]" for the custom items.
void labels(const Glib::RefPtr<Gio::MenuModel>& menu, std::vector<std::string>& out,
            const std::string& indent = "") {
  using Link = Gio::MenuModel::Link;
  // An item is taken for the first shape that fits: custom, section, submenu, plain entry. The
  // order matters, because a section or submenu that reached the last step would be written as an
  // ordinary entry.
  for (int i = 0; i < menu->get_n_items(); ++i) {
    // The lookup gives null when the attribute is absent or is not a string; otherwise it gives a
    // reference that this function must release.
    if (GVariant* custom = g_menu_model_get_item_attribute_value(menu->gobj(), i, "custom",
                                                                 G_VARIANT_TYPE_STRING)) {
      // The string belongs to the variant, so it is copied into the list before the variant is
      // released.
      out.push_back(indent + "[" + g_variant_get_string(custom, nullptr) + "]");
      g_variant_unref(custom);
      continue;
    }
    if (auto section = menu->get_item_link(i, Link::SECTION)) {
      // A separator is written only when something already stands before it, so a menu that starts
      // with a section gets no leading "-". Two sections of one entry each read as: first, "-",
      // second.
      if (!out.empty() && indent.empty()) out.push_back("-");
      labels(section, out, indent);
      continue;
    }
    // Stays empty for an item without a label, which is then listed as an empty entry rather than
    // dropped.
    std::string text;
    if (GVariant* label = g_menu_model_get_item_attribute_value(menu->gobj(), i, "label",
                                                                G_VARIANT_TYPE_STRING)) {
      text = g_variant_get_string(label, nullptr);
      g_variant_unref(label);
    }
    if (auto submenu = menu->get_item_link(i, Link::SUBMENU)) {
      out.push_back(indent + text + " >");
      continue;  // the submenus' own entries are the model's tests'
    }
    out.push_back(indent + text);
  }
}

// Searches depth first and returns the first descendant of the type, or null. The root itself is
// not tested, and hidden widgets are found as well.
template <typename T>
T* findChild(Gtk::Widget& root) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* found = dynamic_cast<T*>(child)) return found;
    if (auto* found = findChild<T>(*child)) return found;
  }
  return nullptr;
}

// Records what leaves the window: menus_ collects each account menu as it is shown and opened_
// each link, so that a test can wait on them and compare them.
class PaletteAccountTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    // Language and keyring come before the base set-up, so whatever that builds starts with
    // English texts and a fake keyring instead of the desktop's.
    L10n::use("en");
    Account::useKeyring(std::make_shared<FakeKeyring>());
    MainWindowFixture::SetUp();
    // Replaced after the base set-up because model_ is used here. Links end in opened_ and no
    // browser starts.
    model_->navigation.openURL = [this](const std::string& url) { opened_.push_back(url); };
    // The signal reports popovers of other kinds too; the style class picks out the account menu.
    watching_ = PopupMenu::shown().connect([this](Gtk::Popover& p) {
      if (p.has_css_class("tvn-account-menu"))
        menus_.push_back(dynamic_cast<Gtk::PopoverMenu*>(&p));
    });
  }
  void TearDown() override {
    // The slot holds this fixture and menus_ holds pointers to widgets it does not own, so both
    // are dropped before the base tears the window down.
    watching_.disconnect();
    menus_.clear();
    MainWindowFixture::TearDown();
    // The keyring is set through a static call and outlives the fixture. A new one keeps an
    // account stored by signIn() from reaching the next test.
    Account::useKeyring(std::make_shared<FakeKeyring>());
    L10n::reset();
  }

  // Null while no palette shows, which the tests use as the sign that it is closed.
  PaletteView* palette() { return dynamic_cast<PaletteView*>(window_->view().palette()); }
  // The keyboard is in the palette's field (in the text inside it).
  bool typingInPalette() {
    auto* focus = window_->get_focus();
    return palette() && focus && focus->is_ancestor(palette()->field());
  }
  AccountFooter& footer() {
    auto* found = findChild<AccountFooter>(window_->view().sidebarView().footer());
    EXPECT_NE(found, nullptr);
    return *found;
  }

  // Opens the account menu from its row and returns the entries' labels.
  std::vector<std::string> openMenu() {
    // Earlier menus stay in the list, so the wait is for a longer list, not a filled one: a second
    // call starts with 1 and waits for 2.
    const size_t before = menus_.size();
    footer().row().activate();
    // An ASSERT cannot be used in a function that returns a value. If the wait runs out, the check
    // below leaves the list empty and the caller's comparison fails.
    EXPECT_TRUE(
        test::runUntil([&] { return menus_.size() > before && menus_.back()->get_mapped(); }));
    std::vector<std::string> out;
    if (menus_.size() > before) labels(menus_.back()->get_menu_model(), out);
    return out;
  }
  void closeMenu() {
    // Needs an openMenu() before it, since the last entry of an empty vector must not be read.
    auto* menu = menus_.back();
    menu->popdown();
    settles();
  }

  // Signs in with a device token from the stand-in service, saved as the sign-in saves it.
  void signIn(testing::StandInService& service) {
    Account::useServer(service.url());
    auto grant = service.issueToken({{"name", "Ann"}, {"device_name", "This laptop"}});
    AccountInfo info{grant.token, grant.device, grant.userId, "Ann Lee", "ann@example.com"};
    // The keyring is filled before the model's account changes, so anything that reacts to the
    // change already finds the same account stored.
    Account::useKeyring(std::make_shared<FakeKeyring>(info.toJson()));
    model_->sync.account = info;
  }

  std::vector<std::string> opened_;
  // Not owned: the pointers are good only while the window's widgets live.
  std::vector<Gtk::PopoverMenu*> menus_;
  sigc::connection watching_;
};

TEST_F(PaletteAccountTest, CtrlKOpensThePaletteTypingFiltersReturnRunsEscapeCloses) {
  test::FakeKeyboard keyboard;
  // The keys go through the X server, so without XTest there is nothing to press and the test is
  // skipped, not failed.
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  auto app = application();
  AppMenus menus(*app, *model_, CommandTable::shared(), [] {});
  app->add_window(*window_);
  ASSERT_TRUE(keyboard.focus(*window_));
  // The title contains "log", so the query below has a draft to find beside the command.
  addDraft("Logbook of the boat", false);

  // The key press arrives through the main loop some time later; hence the waits after each key
  // instead of immediate checks.
  keyboard.chord("k", {"Control_L"});
  ASSERT_TRUE(test::runUntil([&] { return palette() != nullptr; })) << "Ctrl+K did nothing";
  ASSERT_TRUE(test::runUntil([&] { return typingInPalette(); }))
      << "the field has no focus; the keyboard is in "
      << (window_->get_focus() ? gtk_widget_get_css_name(window_->get_focus()->gobj()) : "nothing");
  EXPECT_TRUE(model_->navigation.showPalette());
  // With nothing typed yet the palette already offers rows.
  EXPECT_FALSE(palette()->rows().empty());

  keyboard.type("log");
  // The drafts are searched off the main loop: the list shows them once found, exactly as
  // the store's own search gives them (rows, order, snippets).
  ASSERT_TRUE(test::runUntil([&] {
    // All three are needed: the text is complete, the hits belong to that text, and no search is
    // under way. Without the second, hits for "lo" could be taken for those of "log".
    return palette()->field().get_text() == "log" && palette()->hitsQuery() == "log" &&
           !palette()->searching();
  }));
  std::vector<SearchHit> shownHits;
  for (const auto& row : palette()->rows())
    if (row.kind == PaletteView::Row::Kind::hit) shownHits.push_back(row.hit);
  // Compares whole vectors, so a missing hit, another order or another snippet fails alike. The
  // limit is the palette's own, or a longer result would differ in length.
  EXPECT_EQ(shownHits, model_->store->search("log", Palette::kFoundLimit));
  bool sawCommand = false, sawDraft = false;
  for (const auto& row : palette()->rows()) {
    if (row.kind == PaletteView::Row::Kind::command) {
      sawCommand = true;
      std::string title = row.command.title;
      // Lowers ASCII letters only and leaves other bytes alone, so "Log" matches "log" and a UTF-8
      // title is not damaged.
      for (auto& c : title) c = static_cast<char>(g_ascii_tolower(c));
      EXPECT_NE(title.find("log"), std::string::npos) << row.command.title;
    }
    sawDraft = sawDraft || row.kind == PaletteView::Row::Kind::hit;
  }
  // The loop would pass on an empty list; these two flags prove that both kinds of row were there.
  EXPECT_TRUE(sawCommand);
  EXPECT_TRUE(sawDraft);
  EXPECT_EQ(palette()->index(), 0u);

  // The arrows move the selection; typing puts it back on the first row.
  keyboard.tap("Down");
  ASSERT_TRUE(test::runUntil([&] { return palette()->index() == 1; }));
  keyboard.tap("Up");
  // Pressed with the selection already at the top: it must stay on 0, so that the next Down gives
  // 1.
  keyboard.tap("Up");
  ASSERT_TRUE(test::runUntil([&] { return palette()->index() == 0; }));
  keyboard.tap("Down");
  ASSERT_TRUE(test::runUntil([&] { return palette()->index() == 1; }));

  // Row 1 is the "Log" command after the one draft found.
  const auto& rows = palette()->rows();
  // The list mixes headings with rows that can be chosen, so the row is found by its position and
  // not by using 1 as an offset into the vector.
  auto row1 = std::find_if(rows.begin(), rows.end(), [](const PaletteView::Row& r) {
    return r.kind != PaletteView::Row::Kind::heading && r.position == 1;
  });
  ASSERT_NE(row1, rows.end());
  ASSERT_EQ(row1->kind, PaletteView::Row::Kind::command);
  // Copied now, because closing the palette ends the rows that the reference points into.
  const std::string chosen = row1->command.id;
  ASSERT_EQ(chosen, "go.log");
  keyboard.tap("Return");
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.showPalette(); }));
  EXPECT_EQ(window_->view().palette(), nullptr);
  EXPECT_EQ(model_->navigation.route(), Route::log);

  // Escape closes it with nothing run.
  model_->navigation.route = Route::doc;
  // The route was put back to the document first, so a command run by mistake, such as go.log,
  // would show as a changed route.
  keyboard.chord("k", {"Control_L"});
  ASSERT_TRUE(test::runUntil([&] { return typingInPalette(); }));
  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.showPalette(); }));
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  // The window belongs to the fixture and outlives this application, so it is taken out before the
  // local menus and application go.
  app->remove_window(*window_);
}

TEST_F(PaletteAccountTest, AQueryWithoutMatchesShowsTheEmptyTextAndReturnOnlyCloses) {
  // Opened through the model, without a key, so this test needs no X server.
  model_->navigation.showPalette = true;
  ASSERT_NE(palette(), nullptr);
  EXPECT_FALSE(palette()->emptyLabel().get_visible());
  palette()->field().set_text("zzqx nothing matches this");
  // Setting the text starts a search; rows and empty text are judged only once it has ended.
  ASSERT_TRUE(test::runUntil([&] { return !palette()->searching(); }));
  EXPECT_TRUE(palette()->rows().empty());
  EXPECT_TRUE(palette()->emptyLabel().get_visible());
  const std::string uid = model_->navigation.currentUid();
  // Does directly what Return would do. With no rows the index points at nothing, and the call
  // must close the palette without opening or changing anything.
  palette()->run(palette()->index());
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.showPalette(); }));
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  EXPECT_EQ(model_->navigation.currentUid(), uid);
}

// The label showing `text` among a widget's descendants.
Gtk::Label* labelShowing(Gtk::Widget& root, const std::string& text) {
  // Depth first, comparing the whole text byte for byte: "Harbour notes" is not found by
  // "Harbour". The root is not tested.
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    auto* label = dynamic_cast<Gtk::Label*>(child);
    if (label && label->get_text().raw() == text) return label;
    if (auto* found = labelShowing(*child, text)) return found;
  }
  return nullptr;
}

TEST_F(PaletteAccountTest, AClickOnADraftRowClosesThePaletteAndOpensTheDraft) {
  test::FakeKeyboard pointer;
  if (!pointer.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  // The first of two drafts is the one clicked, so its uid at the end tells the right row from the
  // other.
  const std::string harbour = addDraft("Harbour notes", false);
  addDraft("Salt pans", false);
  ASSERT_TRUE(pointer.focus(*window_));
  model_->navigation.showPalette = true;
  Gtk::Label* title = nullptr;
  ASSERT_TRUE(test::runUntil([&] {
    // Looked up again at each poll, so the label belongs to the rows of that moment. It must be
    // mapped and have a width, because the click needs a place on the screen.
    title = palette() ? labelShowing(palette()->list(), "Harbour notes") : nullptr;
    return title && title->get_mapped() && title->get_width() > 0;
  }));
  pointer.click(*title);
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.showPalette(); }));
  EXPECT_EQ(model_->navigation.currentUid(), harbour);
  EXPECT_EQ(model_->navigation.route(), Route::doc);
}

TEST_F(PaletteAccountTest, ReturnRightAfterTypingOpensADraftOfTheWholeWord) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  auto app = application();
  AppMenus menus(*app, *model_, CommandTable::shared(), [] {});
  app->add_window(*window_);
  ASSERT_TRUE(keyboard.focus(*window_));
  // "salt" occurs in this title only. A Return answered from an earlier state of the list could
  // open the other draft, and the uid at the end would show it.
  const std::string salt = addDraft("Salt pans", false);
  addDraft("Harbour notes", false);  // newer, and first for the word's first letters
  keyboard.chord("k", {"Control_L"});
  ASSERT_TRUE(test::runUntil([&] { return typingInPalette(); }));
  // Return follows the letters at once: it runs the first draft of the whole word once that
  // word is searched, never of the letters before it.
  keyboard.type("salt");
  keyboard.tap("Return");
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.showPalette(); }));
  EXPECT_EQ(model_->navigation.currentUid(), salt);
  app->remove_window(*window_);
}

TEST_F(PaletteAccountTest, TheFooterFollowsTheAccountThePlanAndThePendingDrafts) {
  auto& sync = model_->sync;
  auto& f = footer();
  // The row is registered under a name, by which other code can find it.
  EXPECT_EQ(Anchor::view("account"), &f.row());
  EXPECT_EQ(f.nameLabel().get_text().raw(), t("mac.account.none"));
  EXPECT_EQ(f.trailingLabel().get_text().raw(), t("mac.signin"));
  EXPECT_TRUE(f.nobody().get_visible());
  // Set while signed out and left at 2, so the line below appears from the account change alone,
  // without a new count.
  sync.pendingDrafts = 2;
  EXPECT_FALSE(f.pendingLine().get_visible()) << "no pending line while signed out";

  sync.account = AccountInfo{"tok", 1, 1, "ann lee", "ann@example.com"};
  // Checked without a wait: the footer must follow the model within the assignment itself.
  EXPECT_EQ(f.nameLabel().get_text().raw(), "ann lee");
  // The first letter is put in upper case: "ann lee" gives "A".
  EXPECT_EQ(f.initial().get_text().raw(), "A");
  EXPECT_FALSE(f.nobody().get_visible());
  EXPECT_FALSE(f.trailingLabel().get_visible()) << "no plan known yet";
  EXPECT_TRUE(f.pendingLine().get_visible());
  EXPECT_EQ(f.pendingLabel().get_text().raw(), t("mac.sync.pending", {}, 2));
  sync.pendingDrafts = 0;
  EXPECT_FALSE(f.pendingLine().get_visible());

  sync.planId = "pro";
  sync.planName = "Pro";
  EXPECT_TRUE(f.trailingLabel().get_visible());
  EXPECT_EQ(f.trailingLabel().get_text().raw(), "Pro");
  // Without a name the initial stays empty; the address is not used in its place.
  sync.account = AccountInfo{"tok", 1, 1, "", "ann@example.com"};
  EXPECT_EQ(f.initial().get_text().raw(), "");
  // The first letter here takes two bytes in UTF-8, so this fails if the initial is cut by bytes
  // instead of characters.
  sync.account = AccountInfo{"tok", 1, 1, "Émile", "e@example.com"};
  EXPECT_EQ(f.initial().get_text().raw(), "É");
}

TEST_F(PaletteAccountTest, TheAccountMenuOffersWhatTheStateAllows) {
  auto& sync = model_->sync;
  // Written as labels() writes a submenu, whose own entries it leaves out.
  const std::string help = t("mac.account.help") + " >";
  const std::vector<std::string> signedOut = {
      t("mac.account.signin"),          "-",
      t("mac.account.settings"),        t("app.account.theme") + " >",
      t("app.account.language") + " >", "-",
      t("cmd.help.feedback"),           help};
  EXPECT_EQ(openMenu(), signedOut);
  EXPECT_EQ(menus_.back()->get_parent(), &footer().row()) << "the menu opens at the row";
  EXPECT_EQ(findChild<UsageCard>(*menus_.back()), nullptr);
  closeMenu();

  testing::StandInService service;
  signIn(service);
  sync.quota = Json{{"limit", 100}, {"used", 40}};
  auto shown = openMenu();
  const std::vector<std::string> top = {"ann@example.com", "[usage]", "-",
                                        t("mac.account.settings"), t("mac.account.record")};
  // Guards the reads below, which take five entries from the front and count up to four back from
  // the end.
  ASSERT_GE(shown.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5), top);
  // Counted from the end, so the test does not depend on how many entries stand in the middle. The
  // last but one is not compared.
  EXPECT_EQ(shown[shown.size() - 4], t("mac.sync.never"));
  EXPECT_EQ(shown[shown.size() - 3], t("mac.sync.now"));
  EXPECT_EQ(shown.back(), t("mac.account.signout_ask"));
  auto* card = findChild<UsageCard>(*menus_.back());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->usedLabel().get_text().raw(),
            t("app.usage.used", {{"used", "40"}, {"limit", "100"}}));
  // 40 used of 100 fills the bar to 0.4.
  EXPECT_DOUBLE_EQ(card->bar().get_fraction(), 0.4);
  // The card makes the menu wider than its entries: their key and submenu arrows still end at
  // its right edge.
  ASSERT_TRUE(test::runUntil([&] { return card->get_mapped() && card->get_width() > 0; }));
  // Pairs of an entry's title and the distance of its end from the menu's right edge; 0 means
  // flush with it.
  const auto ends = test::menuEnds(*menus_.back());
  for (const std::string& title : {t("mac.account.settings"), t("app.account.theme"),
                                   t("app.account.language"), t("mac.account.help")}) {
    auto end = std::find_if(ends.begin(), ends.end(), [&](const auto& e) { return e.first == title; });
    ASSERT_NE(end, ends.end()) << title << " ends in a key or an arrow";
    EXPECT_EQ(end->second, 0) << title << " ends at the menu's right edge";
  }
  // Opening asked the service for fresh usage.
  ASSERT_TRUE(test::runUntil([&] { return sync.usageAt.has_value(); }));
  closeMenu();

  // The status is read from a newly opened menu after each change of state.
  sync.syncingNow = true;
  shown = openMenu();
  EXPECT_EQ(shown[shown.size() - 4], t("mac.sync.syncing"));
  closeMenu();
  sync.syncingNow = false;

  // The account is still offered sync and sign-out after the service has ended its session; only
  // the status line asks for a new sign-in.
  sync.signedOutByServer();
  shown = openMenu();
  EXPECT_EQ(shown[shown.size() - 4], t("mac.status.signin_again"));
  EXPECT_EQ(shown[shown.size() - 3], t("mac.sync.now"));
  EXPECT_EQ(shown.back(), t("mac.account.signout_ask"));
  closeMenu();
  Account::useServer("");
}

// The plan has one name wherever it shows, whatever the service calls its free plan.
TEST_F(PaletteAccountTest, ThePlanReadsTheSameInTheFooterThePlanEntryAndTheUsageCard) {
  testing::StandInService service;
  // The service calls the plan "Trial" while its id is "free". The footer is expected to show the
  // application's own name for the id.
  service.control("POST", "seed",
                  {{"plan", {{"id", "free"}, {"name", "Trial"}}},
                   {"quota", {{"limit", 100}, {"used", 40}, {"remaining", 60}}}});
  signIn(service);
  // The handle is kept so the test can wait for the answer; before it there is no plan to show.
  auto refresh = model_->sync.refreshUsage(true);
  ASSERT_TRUE(test::runUntil([&] { return refresh.done(); }));
  ASSERT_TRUE(footer().trailingLabel().get_visible());
  const std::string plan = footer().trailingLabel().get_text().raw();
  EXPECT_EQ(plan, t("app.plan.free"));

  const auto shown = openMenu();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "[plan]"), shown.end());
  auto* entry = findChild<BadgeEntry>(*menus_.back());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->titleLabel().get_text().raw(), t("mac.account.plan") + " \u2197");
  EXPECT_EQ(entry->badgeLabel().get_text().raw(), plan)
      << "the plan entry's badge names the plan as the footer does";
  // The plan's name stands at the entry's end, where the other entries show their keys:
  // as far from the right edge as the title is from the left.
  ASSERT_TRUE(test::runUntil([&] { return entry->get_mapped() && entry->get_width() > 0; }));
  auto* box = GTK_WIDGET(entry->gobj());
  graphene_rect_t title, badge;
  // Bounds are taken relative to the entry, so both labels and its width share one scale.
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(entry->titleLabel().gobj()), box, &title));
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(entry->badgeLabel().gobj()), box, &badge));
  // With the title starting at 12 in an entry 200 wide, the badge must end at 188, give or take
  // one pixel for rounding.
  EXPECT_NEAR(entry->get_width() - (badge.origin.x + badge.size.width), title.origin.x, 1);
  EXPECT_GT(badge.origin.x, title.origin.x + title.size.width);
  auto* card = findChild<UsageCard>(*menus_.back());
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->planLabel().get_visible());
  EXPECT_EQ(card->planLabel().get_text().raw(), plan);
  closeMenu();
  Account::useServer("");
}

TEST_F(PaletteAccountTest, AClickOnTheUsageCardClosesTheMenuAndOpensThePlanChange) {
  test::FakeKeyboard pointer;
  if (!pointer.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  model_->sync.account = AccountInfo{"tok", 1, 1, "Ann", "ann@example.com"};
  // Only the remainder is given, so the card must work out the use: 50 less 5 is 45.
  model_->sync.quota = Json{{"limit", 50}, {"remaining", 5}};
  model_->sync.usageAt = AccountSync::monotonicSeconds();  // fresh: no request on opening
  ASSERT_TRUE(pointer.focus(*window_));
  pointer.click(footer().row());
  ASSERT_TRUE(test::runUntil([&] { return !menus_.empty() && menus_.back()->get_mapped(); }));
  auto* card = findChild<UsageCard>(*menus_.back());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->usedLabel().get_text().raw(),
            t("app.usage.used", {{"used", "45"}, {"limit", "50"}}));
  ASSERT_TRUE(test::runUntil([&] { return card->get_mapped() && card->get_width() > 0; }));
  pointer.click(*card);
  ASSERT_TRUE(test::runUntil([&] { return !opened_.empty(); }));
  EXPECT_EQ(opened_.back(), *Navigation::siteURL("/membership/changeplan"));
  // One click opens one page, not one for the card and another for the menu entry.
  EXPECT_EQ(opened_.size(), 1u);
}

}  // namespace
}  // namespace tvn
