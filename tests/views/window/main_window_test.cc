// The main window with the real model, web view and stand-in page: what the detail column
// shows for each route, the archived bar, the launch picture, the notice with its undo, the
// overlays' order, the title item, the menus under their anchors, the typing fade, the
// display options, focus mode, and the keyboard coming back to the page after a menu.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/settings.h>
#include <gtkmm/switch.h>

#include "../../common/temp_home.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../gui/main_window_fixture.h"
#include "model/app_model.h"
#include "model/command_table.h"
#include "model/l10n.h"
#include "views/shared/anchor.h"
#include "views/window/display_options.h"
#include "views/window/main_window.h"
#include "views/shared/menu_items.h"

namespace tvn {
namespace {

class MainWindowTest : public test::MainWindowFixture {};

TEST_F(MainWindowTest, TheDetailColumnAndTheTitlesFollowTheRoute) {
  struct Case {
    Route route;
    bool page;
    std::string item;    // the title item's first line
    std::string window;  // the window's title
  };
  const Case cases[] = {
      {Route::drafts, true, "", t("library.title")},
      {Route::templates, true, t("app.nav.templates"), t("app.nav.templates")},
      {Route::record, true, "", t("record.title")},
      {Route::log, true, "", t("log.title")},
      {Route::doc, false, model_->navigation.titleText(), model_->navigation.titleText()},
  };
  auto& detail = window_->view().detail();
  auto& toolbar = window_->toolbar();
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.route));
    model_->navigation.route = c.route;
    EXPECT_EQ(detail.page() != nullptr, c.page);
    EXPECT_EQ(detail.editorPane().get_opacity(), c.page ? 0 : 1);
    EXPECT_EQ(detail.editorPane().get_can_target(), !c.page);
    EXPECT_EQ(toolbar.titleLabel().get_text().raw(), c.item);
    EXPECT_EQ(window_->get_title().raw(), c.window);
    // The document toolbar and the title menu are a draft's only.
    EXPECT_EQ(toolbar.pencilButton().get_visible(), !c.page);
    EXPECT_EQ(toolbar.titleButton().get_can_target(), !c.page);
    EXPECT_EQ(toolbar.subtitleLabel().get_visible(), !c.page);
  }
  // On a draft the status line reads the model's.
  EXPECT_EQ(toolbar.subtitleLabel().get_text().raw(), model_->navigation.subtitle());
  model_->navigation.liveTitle = "A walk in the rain";
  EXPECT_EQ(toolbar.titleLabel().get_text(), "A walk in the rain");
  EXPECT_EQ(window_->get_title(), "A walk in the rain");
}

TEST_F(MainWindowTest, AnArchivedDraftShowsTheBarOutsideFocusModeAndItsButtonUnarchives) {
  auto& pane = window_->view().detail().editorPane();
  std::string kept = addDraft("Kept", false);
  std::string stored = addDraft("Stored away", true);
  model_->navigation.currentUid = kept;
  EXPECT_FALSE(pane.archivedBar().get_visible());
  model_->navigation.currentUid = "abcdefghijkm";  // not in the list: a new draft
  EXPECT_FALSE(pane.archivedBar().get_visible());
  model_->navigation.currentUid = stored;
  EXPECT_TRUE(pane.archivedBar().get_visible());
  model_->navigation.inFocus = true;
  EXPECT_FALSE(pane.archivedBar().get_visible());
  model_->navigation.inFocus = false;
  EXPECT_TRUE(pane.archivedBar().get_visible());

  pane.unarchiveButton().activate();
  ASSERT_TRUE(test::runUntil([&] { return !pane.archivedBar().get_visible(); }));
  EXPECT_FALSE(model_->library.docRow(stored)->archived);
}

TEST_F(MainWindowTest, TheLaunchPictureCoversTheEditorUntilThePageHasLoaded) {
  auto& pane = window_->view().detail().editorPane();
  GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
  gdk_pixbuf_fill(pixels, 0x3366aaff);
  gchar* png = nullptr;
  gsize size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixels, &png, &size, "png", nullptr, nullptr));
  LaunchSnapshot::Picture picture{std::string(png, size), 40, 30};
  g_free(png);
  g_object_unref(pixels);

  // Loaded: a picture the model still holds is not shown.
  model_->navigation.launchSnapshot = picture;
  EXPECT_FALSE(pane.snapshot().get_visible());
  EXPECT_EQ(pane.viewSlot().get_opacity(), 1);

  model_->navigation.editorShown = false;  // as before the page's first "loaded"
  EXPECT_TRUE(pane.snapshot().get_visible());
  EXPECT_EQ(pane.viewSlot().get_opacity(), 0);
  EXPECT_FALSE(pane.snapshot().get_can_target());

  model_->navigation.launchSnapshot = std::nullopt;  // no picture: only the paper
  EXPECT_FALSE(pane.snapshot().get_visible());
  model_->navigation.launchSnapshot = picture;
  model_->navigation.editorShown = true;
  EXPECT_FALSE(pane.snapshot().get_visible());
  EXPECT_EQ(pane.viewSlot().get_opacity(), 1);
}

TEST_F(MainWindowTest, TheNoticeShowsItsTextAndTheRightUndoButton) {
  auto& banner = window_->view().notice();
  EXPECT_FALSE(banner.get_reveal_child());

  model_->say("Pinned");
  EXPECT_TRUE(banner.get_reveal_child());
  EXPECT_EQ(banner.text().get_text(), "Pinned");
  EXPECT_EQ(banner.undoButton(), nullptr);

  model_->say("Moved to the trash", std::nullopt, [] {});
  ASSERT_NE(banner.undoButton(), nullptr);
  EXPECT_EQ(banner.undoButton()->get_label().raw(), t("app.action.undo"));

  model_->say("Folder deleted", std::string("Bring back"), [] {});
  ASSERT_NE(banner.undoButton(), nullptr);
  EXPECT_EQ(banner.undoButton()->get_label(), "Bring back");

  // A long notice wraps within its width.
  model_->say(std::string(400, 'w') + " end");
  ASSERT_TRUE(test::runUntil([&] { return banner.text().get_width() > 0; }));
  EXPECT_LE(banner.get_width(), 460);
}

TEST_F(MainWindowTest, UndoRunsOnceAndATapHidesTheNoticeWithoutIt) {
  test::FakeKeyboard pointer;
  if (!pointer.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  auto& banner = window_->view().notice();
  int undone = 0;
  model_->say("Moved to the trash", std::nullopt, [&] { ++undone; });
  ASSERT_TRUE(test::runUntil([&] { return banner.undoButton()->get_mapped(); }));
  ASSERT_TRUE(test::runUntil([&] { return banner.get_child_revealed(); }));
  pointer.focus(*window_);
  pointer.click(*banner.undoButton());
  ASSERT_TRUE(test::runUntil([&] { return undone > 0; }));
  EXPECT_FALSE(model_->notice());
  EXPECT_FALSE(model_->noticeUndo());
  EXPECT_FALSE(banner.get_reveal_child());
  EXPECT_FALSE(banner.get_can_target());  // nothing left to press while it slides away
  settles();
  EXPECT_EQ(undone, 1);

  model_->say("Archived", std::nullopt, [&] { ++undone; });
  ASSERT_TRUE(test::runUntil([&] { return banner.get_child_revealed(); }));
  pointer.click(const_cast<Gtk::Label&>(banner.text()));
  ASSERT_TRUE(test::runUntil([&] { return !model_->notice(); }));
  EXPECT_TRUE(model_->noticeUndo());  // kept: the tap only hides
  EXPECT_EQ(undone, 1);
}

TEST_F(MainWindowTest, ThePaletteAndTheSheetLieUnderTheNoticeTheSheetAboveThePalette) {
  const auto palette = MainView::paletteView();
  const auto sheet = MainView::shortcutsView();
  MainView::paletteView() = [](AppModel&) { return std::make_unique<Gtk::Label>("palette"); };
  MainView::shortcutsView() = [](AppModel&) { return std::make_unique<Gtk::Label>("sheet"); };
  auto& view = window_->view();
  model_->navigation.showShortcuts = true;
  model_->navigation.showPalette = true;
  ASSERT_NE(view.palette(), nullptr);
  ASSERT_NE(view.shortcuts(), nullptr);
  // Children of an overlay draw in order: the later, the higher.
  std::vector<Gtk::Widget*> order;
  for (auto* child = view.get_first_child(); child; child = child->get_next_sibling())
    order.push_back(child);
  auto at = [&](Gtk::Widget* widget) {
    return std::find(order.begin(), order.end(), widget) - order.begin();
  };
  EXPECT_LT(at(view.palette()), at(view.shortcuts()));
  EXPECT_LT(at(view.shortcuts()), at(&view.notice()));
  // Each appearance is a new one.
  model_->navigation.showPalette = false;
  EXPECT_EQ(view.palette(), nullptr);
  model_->navigation.showPalette = true;
  EXPECT_NE(view.palette(), nullptr);
  model_->navigation.showPalette = false;
  model_->navigation.showShortcuts = false;
  MainView::paletteView() = palette;
  MainView::shortcutsView() = sheet;
}

TEST_F(MainWindowTest, TheFeedbackSheetIsModalAndClosingItClearsTheFlag) {
  int made = 0;
  MainView::feedbackForm() = [&](AppModel&) {
    ++made;
    return std::make_unique<Gtk::Label>("form");
  };
  auto& nav = model_->navigation;
  nav.feedbackSheet = true;
  ASSERT_NE(window_->feedbackSheet(), nullptr);
  EXPECT_TRUE(window_->feedbackSheet()->get_modal());
  EXPECT_EQ(window_->feedbackSheet()->get_transient_for(), window_);
  window_->feedbackSheet()->close();  // the close button, Escape
  EXPECT_FALSE(nav.feedbackSheet());
  ASSERT_TRUE(test::runUntil([&] { return window_->feedbackSheet() == nullptr; }));
  nav.feedbackSheet = true;  // a fresh form each time
  EXPECT_EQ(made, 2);
  nav.feedbackSheet = false;
  EXPECT_EQ(window_->feedbackSheet(), nullptr);
  MainView::feedbackForm() = nullptr;
}

TEST_F(MainWindowTest, TheTitleAndMoreMenusPopUnderTheirAnchors) {
  std::vector<Gtk::Popover*> popped;
  auto watching = PopupMenu::shown().connect([&](Gtk::Popover& p) { popped.push_back(&p); });
  window_->toolbar().titleButton().activate();  // a button's activation clicks a moment later
  ASSERT_TRUE(test::runUntil([&] { return popped.size() == 1; }));
  EXPECT_EQ(popped[0]->get_parent(), Anchor::view("title"));
  EXPECT_EQ(popped[0]->get_position(), Gtk::PositionType::BOTTOM);
  popped[0]->popdown();
  settles();
  // A second click pops a new one.
  window_->toolbar().titleButton().activate();
  ASSERT_TRUE(test::runUntil([&] { return popped.size() == 2; }));
  popped[1]->popdown();
  settles();

  // The more menu goes through the model's commands port, which finds the anchor.
  struct Port : CommandsPort {
    void chooseSaveFile(const std::string&, const std::string&, bool,
                        std::function<void(std::optional<std::filesystem::path>)>) override {}
    void setClipboard(const ClipboardContent&) override {}
    void print(const std::string&) override {}
    void popMenu(std::vector<ActionItem> items, const std::string& anchor, bool above) override {
      PopupMenu::pop(items, Anchor::view(anchor), above, window);
    }
    Gtk::Widget* window = nullptr;
  } port;
  port.window = window_;
  model_->commands.commandsPort = &port;
  window_->toolbar().moreButton().activate();
  ASSERT_TRUE(test::runUntil([&] { return popped.size() == 3; }));
  EXPECT_EQ(popped[2]->get_parent(), Anchor::view("more"));
  popped[2]->popdown();
  settles();
  model_->commands.commandsPort = nullptr;
  watching.disconnect();

  // Off a draft the title item takes no clicks, and an anchor that left the screen is none.
  model_->navigation.route = Route::drafts;
  EXPECT_EQ(Anchor::view("more"), nullptr);
  EXPECT_EQ(Anchor::view("never-registered"), nullptr);
}

TEST_F(MainWindowTest, TypingFadesTheToolbarAndStoppingBringsItBack) {
  auto settings = Gtk::Settings::get_default();
  auto& toolbar = window_->toolbar();
  Gtk::Widget* items[] = {&toolbar.pencilButton(), &toolbar.displayButton(), &toolbar.focusButton(),
                          &toolbar.moreButton()};
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "reduced motion");
    settings->property_gtk_enable_animations() = animated;
    model_->navigation.toolbarFade.emit(true);
    if (!animated) {  // at once
      for (auto* item : items) EXPECT_EQ(item->get_opacity(), 0);
      EXPECT_DOUBLE_EQ(toolbar.titleButton().get_opacity(), 0.4);
    }
    ASSERT_TRUE(test::runUntil([&] { return toolbar.moreButton().get_opacity() == 0; }));
    ASSERT_TRUE(test::runUntil([&] { return toolbar.titleButton().get_opacity() == 0.4; }));
    for (auto* item : items) EXPECT_EQ(item->get_opacity(), 0);
    model_->navigation.toolbarFade.emit(true);  // again: the same values
    ASSERT_TRUE(test::runUntil([&] { return toolbar.titleButton().get_opacity() == 0.4; }));
    model_->navigation.toolbarFade.emit(false);
    ASSERT_TRUE(test::runUntil([&] {
      return toolbar.titleButton().get_opacity() == 1 && toolbar.pencilButton().get_opacity() == 1;
    }));
    for (auto* item : items) EXPECT_EQ(item->get_opacity(), 1);
  }
  settings->property_gtk_enable_animations() = true;
}

TEST(ToolbarFadeContainer, FindsThePlatterElseTheNearestItemElseTheViewItself) {
  Gtk::Box platter, item, inner;
  Gtk::Label a, b, c;
  platter.add_css_class("tvn-platter");
  item.add_css_class("tvn-toolbar-item");
  inner.add_css_class("tvn-toolbar-item");
  platter.append(item);
  item.append(inner);
  inner.append(a);
  EXPECT_EQ(&ToolbarFade::container(a), &platter);
  platter.remove_css_class("tvn-platter");
  EXPECT_EQ(&ToolbarFade::container(a), &inner);
  Gtk::Box loose;
  loose.append(b);
  EXPECT_EQ(&ToolbarFade::container(b), &b);
  EXPECT_EQ(&ToolbarFade::container(c), &c);
  inner.remove(a);
  item.remove(inner);
  platter.remove(item);
  loose.remove(b);
}

TEST_F(MainWindowTest, EveryDisplayOptionChangesThePreferencesAndReachesThePage) {
  auto& toolbar = window_->toolbar();
  toolbar.showDisplayOptions(true);
  ASSERT_NE(toolbar.displayOptions(), nullptr);
  auto& options = *toolbar.displayOptions();
  for (const auto& picker : displayPickers()) {
    for (const auto& choice : picker.choices) {
      SCOPED_TRACE(std::string(choice.value));
      Gtk::ToggleButton* button = options.choice(picker.field, choice.value);
      ASSERT_NE(button, nullptr);
      button->set_active(true);
      EXPECT_EQ(model_->preferences.prefs().*picker.field, choice.value);
    }
  }
  // Size and width store the same values apart.
  options.choice(&Prefs::size, "l")->set_active(true);
  options.choice(&Prefs::width, "s")->set_active(true);
  EXPECT_EQ(model_->preferences.prefs().size, "l");
  EXPECT_EQ(model_->preferences.prefs().width, "s");
  options.focusParagraph().set_active(true);
  options.showAuthorship().set_active(true);
  EXPECT_TRUE(model_->preferences.prefs().focusParagraph);
  EXPECT_TRUE(model_->preferences.prefs().showAuthorship);

  // The page restyles: its root carries the preferences it was handed.
  ASSERT_TRUE(test::runUntil([&] {
    auto shown = test::pageDisplay(*shown_->host);
    return shown && *shown == Json::array({"l", "s", true});
  }));

  // A change made elsewhere shows in the open popover.
  Prefs elsewhere = model_->preferences.prefs();
  elsewhere.font = "mono";
  model_->preferences.prefs = elsewhere;
  EXPECT_TRUE(options.choice(&Prefs::font, "mono")->get_active());
  EXPECT_FALSE(options.choice(&Prefs::font, "serif")->get_active());
  toolbar.showDisplayOptions(false);
}

TEST_F(MainWindowTest, FocusModeHidesTheToolbarUntilTheChromeShows) {
  auto& nav = model_->navigation;
  nav.inFocus = true;
  nav.focusChrome = false;
  EXPECT_FALSE(window_->toolbar().get_visible());
  nav.focusChrome = true;
  EXPECT_TRUE(window_->toolbar().get_visible());
  nav.inFocus = false;
  nav.focusChrome = false;
  EXPECT_TRUE(window_->toolbar().get_visible());
}

// The first entry of a shown popover menu.
Gtk::Widget* firstEntry(Gtk::Widget& root) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (std::string(gtk_widget_get_css_name(child->gobj())) == "modelbutton") return child;
    if (auto* found = firstEntry(*child)) return found;
  }
  return nullptr;
}

// The menu bar as a popover is made when the primary menu first opens, not with the window,
// and then kept for every later opening.
TEST_F(MainWindowTest, ThePrimaryMenuIsMadeWhenItFirstOpens) {
  auto& primary = window_->toolbar().primaryButton();
  EXPECT_EQ(primary.get_popover(), nullptr);
  EXPECT_TRUE(primary.is_sensitive());
  window_->toolbar().popPrimaryMenu();
  ASSERT_TRUE(
      test::runUntil([&] { return primary.get_popover() && primary.get_popover()->get_mapped(); }));
  Gtk::Popover* first = primary.get_popover();
  Gtk::Widget* entry = nullptr;
  ASSERT_TRUE(test::runUntil([&] {
    entry = firstEntry(*first);
    return entry && entry->get_mapped();
  }));
  EXPECT_TRUE(primary.get_menu_model());
  first->popdown();
  ASSERT_TRUE(test::runUntil([&] { return !first->get_mapped(); }));
  window_->toolbar().popPrimaryMenu();
  ASSERT_TRUE(test::runUntil([&] { return first->get_mapped(); }));
  EXPECT_EQ(primary.get_popover(), first);
  first->popdown();
}

TEST_F(MainWindowTest, AfterACommandFromThePrimaryMenuTypedKeysReachThePage) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  // The primary menu's entry runs a formatting command, as the menu bar's entries do.
  auto actions = Gio::SimpleActionGroup::create();
  actions->add_action("heading", [this] { model_->commands.run("fmt.h1"); });
  window_->insert_action_group("test", actions);
  auto& primary = window_->toolbar().primaryButton();
  auto menu = Gio::Menu::create();
  menu->append("Heading", "test.heading");
  primary.set_menu_model(menu);

  keyboard.focus(*window_);
  gtk_widget_grab_focus(GTK_WIDGET(shown_->host->webView()));
  keyboard.tap("a");
  // Run by its action while the page has the keyboard (a shortcut, the desktop's menus).
  actions->activate_action("heading");
  keyboard.tap("b");
  keyboard.click(primary);
  ASSERT_TRUE(test::runUntil([&] { return primary.get_popover()->get_mapped(); }));
  Gtk::Widget* entry = nullptr;
  ASSERT_TRUE(test::runUntil([&] {
    entry = firstEntry(*primary.get_popover());
    return entry && entry->get_mapped();
  }));
  entry->activate();  // as a click on it does
  ASSERT_TRUE(test::runUntil([&] { return !primary.get_popover()->get_mapped(); }));
  keyboard.tap("c");
  std::string uid = model_->navigation.currentUid();
  std::string title;
  ASSERT_TRUE(test::runUntil([&] {
    test::wait(shown_->host->flush());
    auto row = model_->store->rowFor(uid);
    title = row ? row->title : "(none)";
    return title == "abc";
  })) << "typed keys went elsewhere: the title is "
      << title << "; the keyboard is in "
      << (window_->get_focus() ? gtk_widget_get_css_name(window_->get_focus()->gobj()) : "nothing");
}

// The page gives bold and italic by their usual keys, typed into the window with the
// keyboard in the page: no key of the window's commands stands in their way.
TEST_F(MainWindowTest, ControlBAndControlIInThePageGiveBoldAndItalic) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  ASSERT_TRUE(keyboard.focus(*window_));
  // A click into the page, where a user starts writing.
  keyboard.click(*Glib::wrap(GTK_WIDGET(shown_->host->webView())));
  keyboard.type("title");
  keyboard.tap("Return");
  keyboard.tap("b", true);
  keyboard.type("bold");
  keyboard.tap("b", true);
  keyboard.tap("i", true);
  keyboard.type("slant");
  keyboard.tap("i", true);
  const std::string uid = model_->navigation.currentUid();
  std::string state;
  EXPECT_TRUE(test::runUntil([&] {
    test::wait(shown_->host->flush());
    auto record = model_->store->record(uid);
    // The page's state is its content JSON, carried in Base64.
    state.clear();
    if (record && record->yState) {
      gsize size = 0;
      guchar* bytes = g_base64_decode(record->yState->c_str(), &size);
      state.assign(reinterpret_cast<const char*>(bytes), size);
      g_free(bytes);
    }
    return state.find("slant") != std::string::npos;
  })) << state;
  EXPECT_TRUE(state.find("<strong>bold</strong>") != std::string::npos ||
              state.find("<b>bold</b>") != std::string::npos)
      << state;
  EXPECT_TRUE(state.find("<em>slant</em>") != std::string::npos ||
              state.find("<i>slant</i>") != std::string::npos)
      << state;
}

TEST_F(MainWindowTest, ABulletedListOnAnEmptyLineKeepsTheCaretInTheNewItem) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  ASSERT_TRUE(keyboard.focus(*window_));
  // A click into the page, where a user starts writing.
  keyboard.click(*Glib::wrap(GTK_WIDGET(shown_->host->webView())));
  keyboard.type("one");
  keyboard.tap("Return");
  // Format, Bulleted List: the command the menu's entry runs.
  model_->commands.run("fmt.bullet");
  keyboard.type("two");
  const std::string uid = model_->navigation.currentUid();
  std::optional<DocRow> row;
  ASSERT_TRUE(test::runUntil([&] {
    test::wait(shown_->host->flush());
    row = model_->store->rowFor(uid);
    return row && row->excerpt.find("two") != std::string::npos;
  }));
  EXPECT_EQ(row->title, "one");
  EXPECT_EQ(row->excerpt.find("onetwo"), std::string::npos) << row->excerpt;
}

TEST_F(MainWindowTest, TheDisplayOptionsSwitchLabelsKeepToOneLine) {
  test::FakeKeyboard pointer;
  if (!pointer.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  ASSERT_TRUE(pointer.focus(*window_));
  auto& toolbar = window_->toolbar();
  pointer.click(toolbar.displayButton());
  ASSERT_TRUE(test::runUntil([&] {
    return toolbar.displayOptions() && toolbar.displayOptions()->get_mapped();
  }));
  auto& options = *toolbar.displayOptions();
  for (Gtk::Switch* control : {&options.focusParagraph(), &options.showAuthorship()}) {
    auto* label = dynamic_cast<Gtk::Label*>(control->get_prev_sibling());
    ASSERT_NE(label, nullptr);
    SCOPED_TRACE(label->get_text().raw());
    ASSERT_TRUE(test::runUntil([&] { return label->get_width() > 0; }));
    EXPECT_EQ(label->get_layout()->get_line_count(), 1);
  }
  toolbar.showDisplayOptions(false);
}

}  // namespace
}  // namespace tvn
