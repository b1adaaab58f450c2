// The sidebar on the real model: the route follows the chosen row and the row of the route
// shows selected, folders open and close and stay so after a restart, a folder is renamed in
// place, and a save touches only the rows that changed.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "../model/library_fixture.h"
#include "gui_support.h"
#include "model/l10n.h"
#include "views/side_row_view.h"
#include "views/sidebar_view.h"

namespace tvn {
namespace {

using testing::uid;

// Each test starts with draft c in the open folder x, and drafts a and b outside it.
class SidebarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    lib_.folder('x', "Work", 1);
    lib_.add('a', 100);
    lib_.add('b', 200);
    lib_.add('c', 300);
    lib_.settle();
    lib_.model->library.moveToFolder(uid('c'), uid('x'), true);
    show();
  }
  void TearDown() override {
    // The window goes while lib_ still stands, because its view was built on that model.
    window_.reset();
    L10n::reset();
  }

  void show() {
    window_ = std::make_unique<Gtk::Window>();
    // The window owns this managed widget, so view_ is valid only until window_ is reset and
    // show() sets it anew.
    view_ = Gtk::make_managed<SidebarView>(*lib_.model);
    window_->set_child(*view_);
    window_->set_default_size(280, 600);
    window_->present();
    ASSERT_TRUE(test::runUntil([&] { return window_->get_mapped(); }));
  }

  // The position of the row with the id, after the pending rebuild.
  std::optional<guint> position(const std::string& id) {
    // Rows are rebuilt later than the change that calls for it, so the rebuild is forced here; the
    // position holds only until the rows change again.
    view_->rebuildNow();
    const auto& rows = view_->rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == id) return static_cast<guint>(i);
    return std::nullopt;
  }

  // Chooses a row as a click or Return on it does, through the list's own action.
  void choose(const std::string& id) {
    auto at = position(id);
    // A failed assertion here leaves only choose(), and the calling test goes on.
    ASSERT_TRUE(at) << id;
    gtk_widget_activate_action(GTK_WIDGET(view_->list().gobj()), "list.activate-item", "u", *at);
    view_->rebuildNow();
  }

  std::string selected() {
    view_->rebuildNow();
    std::string out;
    // The ids are joined by spaces, so comparing the result with a single id also proves that no
    // second row is selected.
    for (const auto& r : view_->rows())
      if (r.selected) out += (out.empty() ? "" : " ") + r.id;
    return out;
  }

  // The row views on screen bound to the row with the id.
  SideRowView* shown(const std::string& id) {
    SideRowView* found = nullptr;
    // The lambda calls itself, which needs a std::function. The result stays null when no row view
    // is bound to the id.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
      if (auto* row = dynamic_cast<SideRowView*>(&w); row && row->row().id == id) found = row;
      for (auto* child = w.get_first_child(); child; child = child->get_next_sibling())
        walk(*child);
    };
    walk(view_->list());
    return found;
  }

  testing::Library lib_;
  std::unique_ptr<Gtk::Window> window_;
  SidebarView* view_ = nullptr;
};

TEST_F(SidebarTest, TheRouteFollowsTheChosenRowAndShowsSelected) {
  auto& nav = lib_.model->navigation;
  choose("nav:drafts");
  EXPECT_EQ(nav.route(), Route::drafts);
  EXPECT_EQ(selected(), "nav:drafts");
  // The route is set directly here, without a row being chosen, to show that the selection follows
  // the route too.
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

TEST_F(SidebarTest, FoldersAndGroupsOpenCloseAndAreRemembered) {
  ASSERT_TRUE(position("doc:folder:" + uid('x') + ":" + uid('c')));
  choose("folder:" + uid('x'));
  EXPECT_FALSE(position("doc:folder:" + uid('x') + ":" + uid('c')));
  EXPECT_TRUE(lib_.model->library.closedFolders().contains(uid('x')));
  choose("head:recent");
  EXPECT_FALSE(position("doc:recent:" + uid('a')));

  // The old view was built on the model as it was before the restart, so it goes first; show()
  // then makes a new one on the model that lib_ holds afterwards.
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
  const std::string id = "folder:" + uid('x');
  struct Case {
    const char* name;
    std::string typed;
    std::function<void(SideRowView&)> end;
    std::string after;
  };
  // The cases run in order on the same folder, so the blank one expects "Drafts 2024", the name
  // the first case left.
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
    library.renamingFolder = uid('x');
    // Called only for the rebuild it forces; the position is not needed.
    position(id);
    SideRowView* row = nullptr;
    ASSERT_TRUE(test::runUntil([&] {
      row = shown(id);
      // The focus sits on a widget inside the field, so the field is asked for its focus child.
      // The wait matters for the last case, which can only leave a field that has the focus.
      return row && gtk_widget_get_focus_child(GTK_WIDGET(row->renameField().gobj()));
    })) << "the field takes the focus";
    row->renameField().set_text(c.typed);
    c.end(*row);
    EXPECT_TRUE(test::runUntil([&] { return !library.renamingFolder(); }));
    EXPECT_EQ(library.folderRow(uid('x'))->name, c.after);
  }
}

TEST_F(SidebarTest, ASaveTouchesOnlyTheRowsThatMoved) {
  struct Count {
    guint changes = 0, touched = 0;
  } count;
  // A plain C callback cannot capture anything, so the counters travel as its user data.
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
  // The SQL statement goes past the model, so the list is read again from the store before the
  // rebuild.
  lib_.model->library.docs = lib_.model->store->list();
  view_->rebuildNow();
  // Draft a moves from below b to the top as one removal and one insertion: two signals with one
  // row each. Replacing the whole list would touch more rows.
  EXPECT_EQ(touched, 2u) << "one row out, one row in";
  EXPECT_EQ(changes, 2u);
}

}  // namespace
}  // namespace tvn
