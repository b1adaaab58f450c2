// The sidebar on the real model: the route follows the chosen row and the row of the route
// shows selected, folders open and close and stay so after a restart, a folder is renamed in
// place and its field outlives a rebuild of the list, the Menu key and a right click open a
// row's menu (its submenu arrow at its right edge), the row under the pointer shows its pin
// button, and a save touches only the rows that changed.
#include <giomm/menumodel.h>
#include <gtkmm/popovermenu.h>

#include "../../gui/fake_keyboard.h"
#include "sidebar_fixture.h"
#include "views/shared/menu_items.h"
#include "views/shared/stylesheet.h"

namespace tvn {
namespace {

using testing::uid;
using SidebarTest = test::SidebarFixture;

// The label of the first entry of a popover menu, looking into its first section.
std::string firstLabel(Gtk::PopoverMenu& popover) {
  auto menu = popover.get_menu_model();
  if (!menu || menu->get_n_items() == 0) return "";
  if (auto section = menu->get_item_link(0, Gio::MenuModel::Link::SECTION)) menu = section;
  auto label =
      menu->get_item_attribute(0, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
  return label ? Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get().raw()
               : "";
}

TEST_F(SidebarTest, TheRouteFollowsTheChosenRowAndShowsSelected) {
  auto& nav = lib_.model->navigation;
  choose("nav:drafts");
  EXPECT_EQ(nav.route(), Route::drafts);
  EXPECT_EQ(selected(), "nav:drafts");
  nav.route = Route::record;
  EXPECT_EQ(selected(), "nav:drafts") << "the statistics page selects the drafts row";
  choose("nav:log");
  EXPECT_EQ(nav.route(), Route::log);
  choose("nav:templates");
  EXPECT_EQ(nav.route(), Route::templates);
  choose("doc:recent:" + uid('b'));
  EXPECT_EQ(nav.route(), Route::doc);
  EXPECT_EQ(nav.currentUid(), uid('b'));
  EXPECT_EQ(selected(), "doc:recent:" + uid('b'));
  choose("nav:new");
  EXPECT_EQ(nav.route(), Route::doc);
  EXPECT_FALSE(lib_.model->library.docRow(nav.currentUid())) << "a new, unsaved draft";
  EXPECT_EQ(selected(), "nav:new");
}

// A page that keeps the window busy (a spinner drawn in software, a loading page) asks for
// frame after frame, each longer than the frame interval. The sidebar still shows the new
// route's row in the frames that follow the change.
TEST_F(SidebarTest, TheSelectionFollowsTheRouteWhileFramesAreBusy) {
  auto& nav = lib_.model->navigation;
  nav.route = Route::drafts;
  view_->rebuildNow();
  int painted = 0;
  const guint busy = gtk_widget_add_tick_callback(
      GTK_WIDGET(desk_->gobj()),
      +[](GtkWidget* widget, GdkFrameClock*, gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        const gint64 until = g_get_monotonic_time() + 30000;
        while (g_get_monotonic_time() < until) {
        }
        gtk_widget_queue_draw(widget);
        return G_SOURCE_CONTINUE;
      },
      &painted, nullptr);
  ASSERT_TRUE(test::runUntil([&] { return painted >= 3; }));
  nav.route = Route::log;
  const int changedAt = painted;
  ASSERT_TRUE(test::runUntil([&] { return painted >= changedAt + 5; }));
  std::string shown;
  for (const auto& r : view_->rows())
    if (r.selected) shown += r.id;
  gtk_widget_remove_tick_callback(GTK_WIDGET(desk_->gobj()), busy);
  EXPECT_EQ(shown, "nav:log");
}

TEST_F(SidebarTest, FoldersAndGroupsOpenCloseAndAreRemembered) {
  ASSERT_TRUE(position("doc:folder:" + uid('x') + ":" + uid('c')));
  choose("folder:" + uid('x'));
  EXPECT_FALSE(position("doc:folder:" + uid('x') + ":" + uid('c')));
  EXPECT_TRUE(lib_.model->library.closedFolders().contains(uid('x')));
  choose("head:recent");
  EXPECT_FALSE(position("doc:recent:" + uid('a')));

  window_.reset();
  lib_.restart();
  show();
  EXPECT_FALSE(position("doc:folder:" + uid('x') + ":" + uid('c'))) << "closed after a restart";
  EXPECT_FALSE(position("doc:recent:" + uid('a')));
  choose("folder:" + uid('x'));
  EXPECT_TRUE(position("doc:folder:" + uid('x') + ":" + uid('c')));
}

TEST_F(SidebarTest, AFolderIsRenamedInPlace) {
  auto& library = lib_.model->library;
  struct Case {
    const char* name;
    std::string typed;
    std::function<void(SideRowView&)> end;
    std::string after;
  };
  const Case cases[] = {
      {"Return commits", "Drafts 2024",
       [](SideRowView& row) { g_signal_emit_by_name(row.renameField().gobj(), "activate"); },
       "Drafts 2024"},
      {"blank keeps the name", "   ",
       [](SideRowView& row) { g_signal_emit_by_name(row.renameField().gobj(), "activate"); },
       "Drafts 2024"},
      {"leaving the field commits", "Letters", [this](SideRowView&) { view_->list().grab_focus(); },
       "Letters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideRowView* row = startRenaming(uid('x'));
    ASSERT_TRUE(row);
    row->renameField().set_text(c.typed);
    c.end(*row);
    EXPECT_TRUE(test::runUntil([&] { return !library.renamingFolder(); }));
    EXPECT_EQ(library.folderRow(uid('x'))->name, c.after);
  }
}

// A reload or a sync rebuilds the list while a folder's name is typed: the folder's row is
// bound again, maybe to another widget, and the field must go on with the typed text and
// the focus, and not take the lost focus for the user leaving it.
TEST_F(SidebarTest, TheRenameFieldKeepsItsTextAndFocusWhenTheListIsRebuilt) {
  auto& library = lib_.model->library;
  auto& store = *lib_.model->store;
  const std::string id = "folder:" + uid('x');
  struct Case {
    const char* name;
    std::string typed;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a draft is filed into the folder", "Half typ",
       [&] { library.moveToFolder(uid('a'), uid('x'), true); }},
      {"a sync renames the folder", "Letters to",
       [&] {
         store.writeFolder(uid('x'), "From elsewhere", std::nullopt, std::nullopt, std::nullopt,
                           lib_.model->clock());
         library.folders = store.folders();
       }},
      {"the library is read again", "Notes of", [&] { library.reloadList(); }},
      {"a pinned draft moves the rows down", "Plans", [&] { library.setPinned(uid('b'), true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideRowView* row = startRenaming(uid('x'));
    ASSERT_TRUE(row);
    row->renameField().set_text(c.typed);
    row->renameField().set_position(2);

    c.change();
    view_->rebuildNow();
    ASSERT_TRUE(test::runUntil([&] {
      row = shown(id);
      return row && row->fieldFocused();
    })) << "the field has the focus again";
    settleLowIdles();
    row = shown(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(library.renamingFolder(), uid('x')) << "the rename goes on";
    EXPECT_EQ(row->renameField().get_text().raw(), c.typed);
    EXPECT_EQ(row->renameField().get_position(), 2);
    EXPECT_TRUE(row->fieldFocused());

    g_signal_emit_by_name(row->renameField().gobj(), "activate");
    EXPECT_TRUE(test::runUntil([&] { return !library.renamingFolder(); }));
    EXPECT_EQ(library.folderRow(uid('x'))->name, c.typed);
  }

  // After all that, leaving the field still commits what was typed.
  SideRowView* row = startRenaming(uid('x'));
  ASSERT_TRUE(row);
  row->renameField().set_text("Left behind");
  view_->list().grab_focus();
  EXPECT_TRUE(test::runUntil([&] { return !library.renamingFolder(); }));
  EXPECT_EQ(library.folderRow(uid('x'))->name, "Left behind");
}

// The Menu key, and Shift+F10, on the focused row open the menu its right click opens: the
// draft menu on a draft row, the folder menu on a folder row, and nothing on other rows.
TEST_F(SidebarTest, TheMenuKeyOpensTheFocusedRowsMenu) {
  test::FakeKeyboard keyboard;
  ASSERT_TRUE(keyboard.focus(*window_));
  Gtk::Popover* popped = nullptr;
  auto listening = PopupMenu::shown().connect([&](Gtk::Popover& p) { popped = &p; });
  struct Case {
    const char* name;
    std::string row;
    std::function<void()> press;
    std::string first;  // the label of the menu's first entry; empty for no menu
  };
  auto menuKey = [&] { keyboard.tap("Menu"); };
  auto shiftF10 = [&] { keyboard.chord("F10", {"Shift_L"}); };
  const Case cases[] = {
      {"Menu on a draft", "doc:recent:" + uid('a'), menuKey, t("mac.menu.pin")},
      {"Shift+F10 on a draft", "doc:recent:" + uid('b'), shiftF10, t("mac.menu.pin")},
      {"Shift+F10 on a draft in a folder", "doc:folder:" + uid('x') + ":" + uid('c'), shiftF10,
       t("mac.menu.pin")},
      {"Menu on a folder", "folder:" + uid('x'), menuKey, t("mac.menu.rename_folder")},
      {"F10 alone on a draft", "doc:recent:" + uid('a'), [&] { keyboard.tap("F10"); }, ""},
      {"Menu on a navigation row", "nav:drafts", menuKey, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    popped = nullptr;
    SideRowView* row = waitShown(c.row);
    ASSERT_TRUE(row);
    Gtk::Widget* item = row->get_parent();
    item->grab_focus();
    ASSERT_TRUE(test::runUntil([&] { return item->has_focus(); }));
    c.press();
    if (c.first.empty()) {
      // The key reaches the list and is let go; a marker key after it shows it was handled.
      bool marked = false;
      auto marker = Gtk::EventControllerKey::create();
      marker->signal_key_released().connect(
          [&](guint key, guint, Gdk::ModifierType) { marked = marked || key == GDK_KEY_Shift_L; });
      window_->add_controller(marker);
      keyboard.tap("Shift_L");
      EXPECT_TRUE(test::runUntil([&] { return marked; }));
      window_->remove_controller(marker);
      EXPECT_FALSE(popped) << "no menu";
      continue;
    }
    ASSERT_TRUE(test::runUntil([&] { return popped && popped->get_visible(); })) << "a menu shows";
    auto* menu = dynamic_cast<Gtk::PopoverMenu*>(popped);
    ASSERT_TRUE(menu);
    EXPECT_EQ(firstLabel(*menu), c.first);
    EXPECT_EQ(popped->get_parent(), row) << "the menu belongs to the focused row";
    popped->popdown();
    ASSERT_TRUE(test::runUntil([&] { return !popped->get_visible(); }));
    popped = nullptr;
  }
  listening.disconnect();
}

// The list watches the pointer and the right button for all its rows: each reaches the
// row under the pointer, whichever row widgets the list has made.
TEST_F(SidebarTest, ARightClickOpensTheMenuOfTheRowUnderThePointer) {
  test::FakeKeyboard keyboard;
  ASSERT_TRUE(keyboard.focus(*window_));
  auto& nav = lib_.model->navigation;
  choose("nav:log");
  Gtk::Popover* popped = nullptr;
  auto listening = PopupMenu::shown().connect([&](Gtk::Popover& p) { popped = &p; });
  using Ends = std::vector<std::pair<std::string, int>>;
  struct Case {
    std::string row;
    std::string first;  // the label of the menu's first entry
    Ends ends;          // its entries with an arrow, each with how far short of the edge it ends
  };
  const Ends filing = {{t("app.folder.move_to"), 0}};
  const Case cases[] = {
      {"doc:recent:" + uid('a'), t("mac.menu.pin"), filing},
      {"doc:folder:" + uid('x') + ":" + uid('c'), t("mac.menu.pin"), filing},
      {"folder:" + uid('x'), t("mac.menu.rename_folder"), {}},
      {"doc:recent:" + uid('b'), t("mac.menu.pin"), filing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    popped = nullptr;
    SideRowView* row = waitShown(c.row);
    ASSERT_TRUE(row);
    const int rowHeight = row->get_height(), sidebarWidth = view_->get_width();
    keyboard.moveTo(*row, 0.3, 0.5);
    keyboard.press(true, 3);
    keyboard.press(false, 3);
    ASSERT_TRUE(test::runUntil([&] { return popped && popped->get_visible(); })) << "a menu shows";
    auto* menu = dynamic_cast<Gtk::PopoverMenu*>(popped);
    ASSERT_TRUE(menu);
    // The menu opens whole, on a surface of its own: all its entries show without scrolling,
    // and the row and the sidebar keep their sizes.
    nextFrame();
    int least = 0, natural = 0, b1 = -1, b2 = -1;
    popped->measure(Gtk::Orientation::VERTICAL, -1, least, natural, b1, b2);
    EXPECT_GE(popped->get_height(), natural) << "the menu is cut to a strip";
    EXPECT_TRUE(test::menuShowsWhole(*popped)) << "every entry shows without scrolling";
    EXPECT_TRUE(test::menuClearOf(*popped, *row)) << "the menu lies over its own row";
    EXPECT_EQ(row->get_height(), rowHeight);
    EXPECT_EQ(view_->get_width(), sidebarWidth);
    EXPECT_EQ(firstLabel(*menu), c.first);
    EXPECT_EQ(test::menuEnds(*popped), c.ends) << "the submenu arrow stands at the right edge";
    EXPECT_EQ(popped->get_parent(), row) << "the menu belongs to the row clicked";
    EXPECT_EQ(nav.route(), Route::log) << "a right click does not choose the row";
    popped->popdown();
    // The whole menu may lie over the next row: it is gone from the screen before the next
    // click.
    ASSERT_TRUE(test::runUntil([&] { return !popped->get_visible() && !popped->get_mapped(); }));
    test::runUntil([] { return !g_main_context_pending(nullptr); }, 2000);
    nextFrame();
  }
  listening.disconnect();
}

// An open folder without drafts shows its "No drafts yet" row under the folder's name, where
// the folder's drafts would stand.
TEST_F(SidebarTest, AnEmptyFoldersRowStandsUnderTheFoldersName) {
  Stylesheet::install();
  lib_.folder('y', "Home", 2);
  lib_.model->library.reloadList();
  SideRowView* folder = waitShown("folder:" + uid('y'));
  SideRowView* empty = waitShown("drop:folder:" + uid('y'));
  SideRowView* filed = waitShown("doc:folder:" + uid('x') + ":" + uid('c'));
  ASSERT_TRUE(folder && empty && filed);
  auto textAt = [&](SideRowView& row) {
    for (auto* child = row.get_first_child(); child; child = child->get_next_sibling())
      if (child->has_css_class("tvn-side-title")) {
        double x = 0, y = 0;
        child->translate_coordinates(view_->list(), 0, 0, x, y);
        return x;
      }
    return -1.0;
  };
  EXPECT_EQ(empty->row().title, t("app.folder.empty"));
  EXPECT_NEAR(textAt(*empty), textAt(*folder), 1);
  EXPECT_NEAR(textAt(*filed), textAt(*folder), 1);
}

// A draft row shows its pin button while the pointer is over it, and only then.
TEST_F(SidebarTest, TheRowUnderThePointerShowsItsPinButton) {
  test::FakeKeyboard keyboard;
  ASSERT_TRUE(keyboard.focus(*window_));
  auto pinShown = [](Gtk::Widget& row) {
    for (auto* child = row.get_first_child(); child; child = child->get_next_sibling())
      if (child->has_css_class("tvn-side-pin")) return child->get_visible();
    return false;
  };
  SideRowView* a = waitShown("doc:recent:" + uid('a'));
  SideRowView* b = waitShown("doc:recent:" + uid('b'));
  ASSERT_TRUE(a && b);
  keyboard.moveTo(*desk_);
  keyboard.moveTo(*a, 0.3, 0.5);
  EXPECT_TRUE(test::runUntil([&] { return pinShown(*a); })) << "over the first draft";
  keyboard.moveTo(*b, 0.3, 0.5);
  EXPECT_TRUE(test::runUntil([&] { return pinShown(*b) && !pinShown(*a); }))
      << "over the second draft, not the first";
  keyboard.moveTo(*desk_);
  EXPECT_TRUE(test::runUntil([&] { return !pinShown(*a) && !pinShown(*b); })) << "off the list";
}

// Row widgets are rebound from one row to another, of another kind or state; each then
// wears the style classes of the row it shows and none of those it showed before. A folder
// of twenty drafts opening and closing rebinds the rows below it in place.
TEST_F(SidebarTest, EachRowWearsTheClassesOfTheRowItShows) {
  auto& library = lib_.model->library;
  auto expectClasses = [&] {
    static const char* const kinds[] = {"tvn-side-nav", "tvn-side-drop", "tvn-side-head",
                                        "tvn-side-folder", "tvn-side-doc"};
    size_t seen = 0;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
      if (auto* view = dynamic_cast<SideRowView*>(&w); view && view->key()) {
        ++seen;
        const SidebarRow& row = view->row();
        for (int k = 0; k < 5; ++k)
          EXPECT_EQ(view->has_css_class(kinds[k]), k == static_cast<int>(row.kind))
              << row.id << " " << kinds[k];
        EXPECT_EQ(view->has_css_class("tvn-selected"), row.selected) << row.id;
        EXPECT_EQ(view->has_css_class("tvn-dim"), row.dim) << row.id;
        EXPECT_EQ(view->has_css_class("tvn-indent"), row.indent) << row.id;
        EXPECT_EQ(view->has_css_class("tvn-dashed"),
                  row.kind == SidebarRow::Kind::drop && !row.icon.empty())
            << row.id;
      }
      for (auto* child = w.get_first_child(); child; child = child->get_next_sibling())
        walk(*child);
    };
    walk(view_->list());
    EXPECT_GT(seen, 8u);
  };
  auto untitle = [&](char letter) {
    lib_.exec("UPDATE docs SET title = '' WHERE uid = '" + uid(letter) + "'");
    library.docs = lib_.model->store->list();
  };
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"as shown", [] {}},
      {"twenty drafts filed in the folder",
       [&] {
         for (char c = 'd'; c < 'd' + 20; ++c) {
           lib_.add(c, 400 + c);
           library.reloadList();
           library.moveToFolder(uid(c), uid('x'), true);
         }
       }},
      {"a draft chosen", [&] { choose("doc:recent:" + uid('b')); }},
      {"a draft without a title", [&] { untitle('a'); }},
      {"the folder closed", [&] { library.toggleFolder(uid('x')); }},
      {"the folder opened", [&] { library.toggleFolder(uid('x')); }},
      {"a drag from recent",
       [&] {
         library.dragFrom = {SideGroup::Kind::recent, {}};
         library.dragging = true;
       }},
      {"the folder closed while dragging", [&] { library.toggleFolder(uid('x')); }},
      {"the drag over", [&] { library.dragging = false; }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    view_->rebuildNow();
    nextFrame();
    expectClasses();
  }
}

TEST_F(SidebarTest, ASaveTouchesOnlyTheRowsThatMoved) {
  struct Count {
    guint changes = 0, touched = 0;
  } count;
  g_signal_connect(view_->list().get_model()->gobj(), "items-changed",
                   G_CALLBACK(+[](GListModel*, guint, guint removed, guint added, Count* c) {
                     ++c->changes;
                     c->touched += removed + added;
                   }),
                   &count);
  auto& changes = count.changes;
  auto& touched = count.touched;
  // Draft "a" is saved: it goes to the top of the recent group.
  lib_.exec("UPDATE docs SET updated_at = 900 WHERE uid = '" + uid('a') + "'");
  lib_.model->library.docs = lib_.model->store->list();
  view_->rebuildNow();
  EXPECT_EQ(touched, 2u) << "one row out, one row in";
  EXPECT_EQ(changes, 2u);
}

}  // namespace
}  // namespace tvn
