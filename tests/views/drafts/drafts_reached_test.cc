// The drafts page's keys in the main window, the page reached as a user reaches it: a click
// on the sidebar's Drafts row (which keeps the keyboard in the sidebar), the same followed by
// a click on the page's empty space, and a menu entry. Control-A, Escape and Control-F work
// at once, with no row clicked first. With thousands of folders the page still opens without
// an entry made per folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/popover.h>

#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../gui/main_window_fixture.h"
#include "model/app_model.h"
#include "views/drafts/drafts_view.h"
#include "views/sidebar/side_row_view.h"
#include "views/sidebar/sidebar_view.h"
#include "views/window/main_window.h"
#include "views/window/window_toolbar.h"

namespace tvn {
namespace {

constexpr int kFolders = 5000;

// The widgets under `root`, its popovers' included, whose CSS name is `name`.
int widgetsNamed(Gtk::Widget& root, const std::string& name) {
  int n = std::string(gtk_widget_get_css_name(root.gobj())) == name ? 1 : 0;
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling())
    n += widgetsNamed(*child, name);
  return n;
}

class DraftsReachedTest : public test::MainWindowFixture {
 protected:
  // The sidebar's row view bound to the row with the id, once shown.
  SideRowView* sidebarRow(const std::string& id) {
    SideRowView* found = nullptr;
    test::runUntil([&] {
      std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* row = dynamic_cast<SideRowView*>(&w); row && row->row().id == id) found = row;
        for (auto* child = w.get_first_child(); child; child = child->get_next_sibling())
          walk(*child);
      };
      found = nullptr;
      walk(window_->view().sidebarView().list());
      return found && found->get_mapped() && found->get_height() > 0;
    });
    return found;
  }

  DraftsView* page() { return dynamic_cast<DraftsView*>(window_->view().detail().page()); }

  std::size_t chosen() { return model_->library.chosen().size(); }
};

TEST_F(DraftsReachedTest, ThePageKeysWorkAtOnceHoweverThePageWasReached) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  for (const char* title : {"One", "Two", "Three"}) addDraft(title, false);
  // A menu entry that goes to the drafts, as the menu bar's entry does.
  auto actions = Gio::SimpleActionGroup::create();
  actions->add_action("drafts", [this] { model_->commands.run("go.drafts"); });
  window_->insert_action_group("test", actions);
  auto& primary = window_->toolbar().primaryButton();
  auto menu = Gio::Menu::create();
  menu->append("Drafts", "test.drafts");
  primary.set_menu_model(menu);
  ASSERT_TRUE(keyboard.focus(*window_));

  // The first click into a window can be taken by the pointer's arrival: the row is
  // clicked until the page comes.
  auto clickDraftsRow = [&] {
    for (int i = 0; i < 3 && !(page() && page()->get_mapped()); ++i) {
      SideRowView* row = sidebarRow("nav:drafts");
      ASSERT_NE(row, nullptr);
      keyboard.click(*row);
      test::runUntil([&] { return page() && page()->get_mapped(); }, 2000);
    }
  };
  struct Case {
    const char* name;
    std::function<void()> reach;
  };
  const Case cases[] = {
      {"a click on the sidebar's row", clickDraftsRow},
      {"the row, then the page's empty space",
       [&] {
         clickDraftsRow();
         ASSERT_TRUE(test::runUntil([&] { return page() && page()->get_mapped(); }));
         // Below the last row: the page itself, nothing there takes the keyboard.
         keyboard.pointAt(*page(), page()->get_width() / 2.0, page()->get_height() - 40.0);
         keyboard.press(true);
         keyboard.press(false);
       }},
      {"a menu entry",
       [&] {
         keyboard.click(primary);
         Gtk::Widget* entry = nullptr;
         ASSERT_TRUE(test::runUntil([&] {
           auto* popover = primary.get_popover();
           if (!popover || !popover->get_mapped()) return false;
           std::function<Gtk::Widget*(Gtk::Widget&)> find = [&](Gtk::Widget& w) -> Gtk::Widget* {
             if (std::string(gtk_widget_get_css_name(w.gobj())) == "modelbutton") return &w;
             for (auto* c = w.get_first_child(); c; c = c->get_next_sibling())
               if (auto* f = find(*c)) return f;
             return nullptr;
           };
           entry = find(*popover);
           return entry && entry->get_mapped() && entry->get_height() > 0;
         }));
         keyboard.click(*entry);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // From a draft in the editor each time.
    model_->navigation.route = Route::doc;
    ASSERT_TRUE(test::runUntil([&] { return page() == nullptr; }));
    c.reach();
    ASSERT_TRUE(test::runUntil([&] { return page() && page()->get_mapped(); }));
    ASSERT_TRUE(test::runUntil([&] { return page()->rows().size() == 3; }));
    settles();
    keyboard.tap("a", true);
    EXPECT_TRUE(test::runUntil([&] { return chosen() == 3; })) << chosen() << " chosen";
    keyboard.tap("Delete");
    ASSERT_TRUE(test::runUntil([&] { return page()->rows().empty(); }));
    model_->noticeUndo()();
    ASSERT_TRUE(test::runUntil([&] { return page()->rows().size() == 3; }));
    keyboard.tap("a", true);
    EXPECT_TRUE(test::runUntil([&] { return chosen() == 3; }));
    keyboard.tap("Escape");
    EXPECT_TRUE(test::runUntil([&] { return chosen() == 0; }));
    keyboard.tap("f", true);
    EXPECT_TRUE(test::runUntil([&] { return page()->searchField().has_focus(); }));
    keyboard.tap("Escape");
    EXPECT_TRUE(test::runUntil([&] { return !page()->searchField().has_focus(); }));
  }
}

// With 5,000 folders, as a service may send them, the page opens without making anything
// per folder: its folder pull-down makes its popover when opened.
TEST_F(DraftsReachedTest, TheSidebarRowOpensThePageWithoutAnEntryPerFolder) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  // The store never waits: a write that meets the log's checkpoint for a moment is tried
  // again, as the application's own saves are, until the folder is there.
  for (int f = 0; f < kFolders; ++f) {
    const std::string uid = Store::newUid();
    auto written = [&] {
      const auto folders = model_->store->folders();
      return std::any_of(folders.begin(), folders.end(),
                         [&](const FolderRow& row) { return row.uid == uid; });
    };
    ASSERT_TRUE(test::runUntil([&] {
      return model_->store->writeFolder(uid, "Folder " + std::to_string(f), f + 1, false, false,
                                        1) ||
             written();
    }));
  }
  for (const char* title : {"One", "Two"}) addDraft(title, false);
  ASSERT_EQ(model_->library.folders().size(), size_t(kFolders));
  ASSERT_TRUE(keyboard.focus(*window_));

  // The first click into a window can be taken by the pointer's arrival: the row is
  // clicked until the page comes.
  for (int i = 0; i < 3 && !(page() && page()->get_mapped()); ++i) {
    SideRowView* row = sidebarRow("nav:drafts");
    ASSERT_NE(row, nullptr);
    keyboard.click(*row);
    test::runUntil([&] { return page() && page()->get_mapped(); }, 5000);
  }
  ASSERT_TRUE(test::runUntil([&] { return page() && page()->get_mapped(); }));
  ASSERT_TRUE(test::runUntil([&] { return page()->rows().size() == 2; }));
  EXPECT_TRUE(page()->folderPull().get_visible());
  // The menu lists every folder, but its entries are no widgets until it is opened: the
  // page has far fewer menu entries made than folders.
  EXPECT_EQ(page()->folderMenu()->get_n_items(), kFolders + 1);
  EXPECT_LT(widgetsNamed(*page(), "modelbutton"), kFolders);
}

}  // namespace
}  // namespace tvn
