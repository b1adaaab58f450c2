// Drags in the sidebar with the real pointer, through the X server's test extension: a draft
// dropped on a folder is filed there, drops above and below pinned drafts order them, a
// dragged draft gives a place outside the sidebar a Markdown file with the draft's text, and
// a drag of chosen drafts carries every one of them.
#include <gdk/gdk.h>

#include <fstream>
#include <sstream>

#include <gtkmm/droptarget.h>

#include "sidebar_fixture.h"
#include "views/drafts/drafts_row.h"
#include "views/drafts/drafts_view.h"
#include "views/sidebar/row_drag.h"

namespace tvn {
namespace {

using testing::uid;

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class SidebarDragTest : public test::SidebarPointerFixture {
 protected:
  void SetUp() override {
    SidebarPointerFixture::SetUp();
    if (HasFatalFailure()) return;
    // The page writes a draft's Markdown from its record: its title and a line of text.
    lib_.page->answerFor = [](const testing::FakePage::Call& call) -> std::optional<Json> {
      if (call.name != "markdownFor") return std::nullopt;
      const Json& record = call.args["record"];
      const std::string title = record.value("title", "");
      return Json{{"title", title}, {"text", markdown(title)}};
    };
    // The desk takes files, as a file manager does.
    auto files = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
    files->signal_enter().connect(
        [this](double, double) {
          overDesk_ = true;
          return Gdk::DragAction::COPY;
        },
        false);
    files->signal_drop().connect(
        [this](const Glib::ValueBase& value, double, double) {
          auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value.gobj()));
          GSList* all = gdk_file_list_get_files(list);
          for (GSList* at = all; at; at = at->next)
            if (char* path = g_file_get_path(G_FILE(at->data))) {
              deskFiles_.push_back(path);
              g_free(path);
            }
          g_slist_free(all);
          return true;
        },
        false);
    desk_->add_controller(files);
    // A folder drag leaves the model's dragging flag alone; the list's drag source tells
    // when it begins.
    GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(view_->list().gobj()));
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
      GObject* controller = G_OBJECT(g_list_model_get_item(controllers, i));
      if (GTK_IS_DRAG_SOURCE(controller))
        g_signal_connect_swapped(controller, "drag-begin",
                                 G_CALLBACK(+[](bool* begun) { *begun = true; }), &dragBegun_);
      g_object_unref(controller);
    }
    g_object_unref(controllers);
  }

  static std::string markdown(const std::string& title) {
    return "# " + title + "\n\nThe text of " + title + ".\n";
  }

  // A drag with the real pointer from the middle of `from` to the point of `to` at the
  // height `fy` (a fraction of its height), let go once `over` holds there: it tells what
  // the target shows while the drag is over it.
  ::testing::AssertionResult drag(Gtk::Widget& from, Gtk::Widget& to, double fy,
                                  const std::function<bool()>& over) {
    return drag(
        from, [&] { return &to; }, fy, over);
  }
  // The same to the row with the id, which may show only once the drag has started.
  ::testing::AssertionResult drag(Gtk::Widget& from, const std::string& toId, double fy,
                                  const std::function<bool()>& over) {
    return drag(
        from, [&]() -> Gtk::Widget* { return waitShown(toId); }, fy, over);
  }
  ::testing::AssertionResult drag(Gtk::Widget& from, const std::function<Gtk::Widget*()>& target,
                                  double fy, const std::function<bool()>& over) {
    auto& library = lib_.model->library;
    if (auto moved = pointTo(from, 0.3, 0.5); !moved) return moved;
    down_ = false;
    dragBegun_ = false;
    keyboard_.press(true);
    if (!test::runUntil([&] { return down_; }))
      return ::testing::AssertionFailure() << "the press never came";
    // Past the drag threshold, a few pixels at a time. A folder drag shows no drop rows and
    // leaves the model's dragging flag alone: the drag has started once the press is gone
    // from the window.
    for (double step = 0.6; step <= 2.0 && !library.dragging() && !dragBegun_; step += 0.35) {
      keyboard_.moveTo(from, 0.3, step);
      test::runUntil([&] { return library.dragging() || dragBegun_; }, 300);
    }
    if (!library.dragging() && !dragBegun_) {
      keyboard_.press(false);
      return ::testing::AssertionFailure() << "no drag started";
    }
    Gtk::Widget* to = target();
    if (!to) {
      keyboard_.press(false);
      return ::testing::AssertionFailure() << "the target never showed";
    }
    // Through a position between, as a hand passes it, to the point. A busy X server may
    // answer the drag's first positions late and the drag then waits for the next motion,
    // as a hand that holds still over a target moves a little: so does this one.
    bool landed = false;
    for (int tries = 0; tries < 8 && !landed; ++tries) {
      keyboard_.moveTo(*to, 0.5, fy > 0.5 ? fy - 0.1 : fy + 0.1);
      test::runUntil([] { return false; }, 50);
      keyboard_.moveTo(*to, 0.5, fy);
      landed = test::runUntil(over, 1000);
    }
    keyboard_.press(false);
    if (!landed) {
      const auto& landing = library.dropLanding();
      return ::testing::AssertionFailure()
             << "the target never showed the drag over it; landing "
             << (landing ? landing->uid + (landing->below ? " below" : " above") : "none")
             << ", into " << library.dropInto().value_or("none");
    }
    return ::testing::AssertionSuccess();
  }

  // Waits until the drag is over: the model's drag markers are cleared and the sidebar no
  // longer shows the outline of a drag over it.
  bool dragOver() {
    auto& library = lib_.model->library;
    return test::runUntil([&] {
      return !library.dragging() && !library.dropInto() && !library.dropLanding() &&
             (view_->list().get_state_flags() & Gtk::StateFlags::DROP_ACTIVE) !=
                 Gtk::StateFlags::DROP_ACTIVE;
    });
  }

  bool dragBegun_ = false;
  bool overDesk_ = false;
  std::vector<std::string> deskFiles_;
};

TEST_F(SidebarDragTest, ADraftDroppedOnAFolderIsFiledThere) {
  auto& library = lib_.model->library;
  SideRowView* draft = waitShown("doc:recent:" + uid('a'));
  SideRowView* folder = waitShown("folder:" + uid('x'));
  ASSERT_TRUE(draft && folder);
  ASSERT_TRUE(drag(*draft, *folder, 0.5, [&] { return library.dropInto() == uid('x'); }));
  EXPECT_TRUE(test::runUntil([&] { return library.docRow(uid('a'))->folder == uid('x'); }));
  EXPECT_TRUE(dragOver());
  EXPECT_EQ(lib_.state(), "a:x b: c:x");
  EXPECT_FALSE(position("doc:recent:" + uid('a')));
  EXPECT_TRUE(position("doc:folder:" + uid('x') + ":" + uid('a')));
}

TEST_F(SidebarDragTest, DropsAboveAndBelowPinnedDraftsOrderThem) {
  auto& library = lib_.model->library;
  lib_.add('d', 400);
  library.reloadList();
  for (char c : {'a', 'b', 'd'}) library.setPinned(uid(c), true);
  struct Case {
    const char* name;
    size_t from, to;
    double fy;
    std::vector<size_t> after;  // the new order by the places of the old one
  };
  const Case cases[] = {
      {"the first dropped below the last", 0, 2, 0.8, {1, 2, 0}},
      {"the last dropped above the first", 2, 0, 0.2, {2, 0, 1}},
      {"the first dropped below the second", 0, 1, 0.75, {1, 0, 2}},
      {"the last dropped above the second", 2, 1, 0.25, {0, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = testing::Library::letters(library.pinned());
    ASSERT_EQ(before.size(), 3u);
    std::string expected;
    for (size_t i : c.after) expected += before[i];
    const std::string from = uid(before[c.from]), to = uid(before[c.to]);
    SideRowView* dragged = waitShown("doc:pinned:" + from);
    SideRowView* target = waitShown("doc:pinned:" + to);
    ASSERT_TRUE(dragged && target);
    const bool below = c.fy > 0.5;
    ASSERT_TRUE(drag(*dragged, *target, c.fy, [&] {
      const auto& landing = library.dropLanding();
      return landing && landing->uid == to && landing->below == below;
    }));
    EXPECT_TRUE(test::runUntil([&] {
      return testing::Library::letters(library.pinned()) == expected;
    })) << "from "
        << before << " to " << testing::Library::letters(library.pinned());
    EXPECT_TRUE(dragOver());
  }
}

// The rows shown for a drag take drafts: the pin row while nothing is pinned, an empty
// folder's row, and the recent row while the recent group is empty. The row under the
// pointer shows it is the target.
TEST_F(SidebarDragTest, DropRowsTakeTheDraftDroppedOnThem) {
  auto& library = lib_.model->library;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string dragged, target;  // row ids
    std::string after;            // the library's state after the drop
  };
  const Case cases[] = {
      {"the pin row", [] {}, "doc:recent:" + uid('a'), "drop:pin", "a:p b: c:x"},
      {"an empty folder's row",
       [&] {
         lib_.folder('y', "Home", 2);
         library.reloadList();
       },
       "doc:recent:" + uid('b'), "drop:folder:" + uid('y'), "a:p b:y c:x"},
      {"the recent row", [] {}, "doc:folder:" + uid('x') + ":" + uid('c'), "drop:recent",
       "a:p b:y c:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    SideRowView* dragged = waitShown(c.dragged);
    ASSERT_TRUE(dragged);
    ASSERT_TRUE(drag(*dragged, c.target, 0.5, [&] {
      auto* row = shown(c.target);
      return row && row->has_css_class("tvn-targeted");
    }));
    EXPECT_TRUE(test::runUntil([&] { return lib_.state() == c.after; })) << lib_.state();
    EXPECT_TRUE(dragOver());
    view_->rebuildNow();
    // The rows shown only for a drag are gone with it.
    for (const auto& r : view_->rows())
      EXPECT_TRUE(r.id != "drop:pin" && r.id != "drop:recent") << r.id << " shows after the drag";
  }
}

// A folder dropped on the upper or lower half of another goes above or below it; a draft
// row takes no folder.
TEST_F(SidebarDragTest, AFolderDroppedAmongFoldersIsPlacedAboveOrBelow) {
  auto& library = lib_.model->library;
  lib_.folder('y', "Home", 2);
  lib_.folder('z', "Play", 3);
  library.reloadList();
  ASSERT_EQ(testing::Library::letters(library.folders()), "xyz");
  struct Case {
    const char* name;
    char dragged, target;
    double fy;
    const char* after;
  };
  const Case cases[] = {
      {"the first below the last", 'x', 'z', 0.8, "yzx"},
      {"the last above the first", 'x', 'y', 0.2, "xyz"},
      {"the middle below the last", 'y', 'z', 0.75, "xzy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SideRowView* dragged = waitShown("folder:" + uid(c.dragged));
    SideRowView* target = waitShown("folder:" + uid(c.target));
    ASSERT_TRUE(dragged && target);
    const bool below = c.fy > 0.5;
    ASSERT_TRUE(drag(*dragged, *target, c.fy, [&] {
      const auto& landing = library.dropLanding();
      return landing && landing->uid == uid(c.target) && landing->below == below &&
             !library.dropInto();
    }));
    EXPECT_TRUE(test::runUntil([&] {
      return testing::Library::letters(library.folders()) == c.after;
    })) << testing::Library::letters(library.folders());
    EXPECT_TRUE(dragOver());
  }
}

TEST_F(SidebarDragTest, ADraggedDraftGivesAMarkdownFileOfItsText) {
  SideRowView* draft = waitShown("doc:recent:" + uid('a'));
  ASSERT_TRUE(draft);
  ASSERT_TRUE(drag(*draft, *desk_, 0.5, [&] { return overDesk_; }));
  ASSERT_TRUE(test::runUntil([&] { return !deskFiles_.empty(); })) << "the desk got files";
  ASSERT_EQ(deskFiles_.size(), 1u);
  EXPECT_EQ(std::filesystem::path(deskFiles_[0]).filename(), "Draft a.md");
  EXPECT_EQ(contents(deskFiles_[0]), markdown("Draft a"));
  EXPECT_TRUE(dragOver());
  EXPECT_EQ(lib_.state(), "a: b: c:x") << "a drop outside leaves the library alone";
}

// Rows of the drafts page drag as the sidebar's do: onto a folder, among the pinned drafts,
// and, when chosen, all the chosen drafts at once, out to the file manager or onto a folder,
// the pressed row first. Letting go of a dragged row never opens its draft.
TEST_F(SidebarDragTest, DraftsPageRowsDragLikeTheSidebarsAndNeverOpenOnRelease) {
  auto& library = lib_.model->library;
  lib_.add('d', 400);
  library.reloadList();
  library.setPinned(uid('b'), true);
  // The drafts page beside the sidebar, where the desk was.
  auto* box = dynamic_cast<Gtk::Box*>(window_->get_child());
  auto* page = Gtk::make_managed<DraftsView>(*lib_.model);
  page->set_size_request(1000, -1);
  box->insert_child_after(*page, *view_);
  ASSERT_TRUE(test::runUntil([&] { return page->rowOf(uid('a')) && page->get_width() >= 1000; }));
  const std::string opened = lib_.model->navigation.currentUid();
  auto card = [&](char c) -> Gtk::Widget& {
    EXPECT_TRUE(test::runUntil([&] {
      auto* row = page->rowOf(uid(c));
      return row && row->card().get_mapped() && row->card().get_height() > 0;
    }));
    return page->rowOf(uid(c))->card();
  };

  // One row onto a folder, then one below the last pinned draft.
  ASSERT_TRUE(
      drag(card('a'), "folder:" + uid('x'), 0.5, [&] { return library.dropInto() == uid('x'); }));
  EXPECT_TRUE(test::runUntil([&] { return lib_.state() == "a:x b:p c:x d:"; })) << lib_.state();
  EXPECT_TRUE(dragOver());
  ASSERT_TRUE(drag(card('d'), "doc:pinned:" + uid('b'), 0.8, [&] {
    const auto& landing = library.dropLanding();
    return landing && landing->uid == uid('b') && landing->below;
  }));
  EXPECT_TRUE(test::runUntil([&] { return testing::Library::letters(library.pinned()) == "bd"; }))
      << testing::Library::letters(library.pinned());
  EXPECT_TRUE(dragOver());

  // Chosen with Control-clicks, as a user chooses; the pressed row leads the rest.
  for (char c : {'c', 'a'}) {
    keyboard_.click(card(c), "Control_L");
    ASSERT_TRUE(test::runUntil([&] { return library.chosen().contains(uid(c)); })) << c;
  }
  ASSERT_TRUE(drag(card('a'), *desk_, 0.5, [&] { return overDesk_; }));
  ASSERT_TRUE(test::runUntil([&] { return !deskFiles_.empty(); }));
  std::vector<std::string> names, texts;
  for (const auto& file : deskFiles_) {
    names.push_back(std::filesystem::path(file).filename());
    texts.push_back(contents(file));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Draft a.md", "Draft c.md"}));
  EXPECT_EQ(texts, (std::vector<std::string>{markdown("Draft a"), markdown("Draft c")}));
  EXPECT_TRUE(dragOver());

  lib_.folder('y', "Home", 2);
  library.reloadList();
  ASSERT_TRUE(
      drag(card('c'), "folder:" + uid('y'), 0.5, [&] { return library.dropInto() == uid('y'); }));
  EXPECT_TRUE(test::runUntil([&] { return lib_.state() == "a:y b:p c:y d:p"; })) << lib_.state();
  EXPECT_TRUE(dragOver());

  // None of the drags opened a draft.
  test::runUntil([] { return !g_main_context_pending(nullptr); }, 500);
  EXPECT_EQ(lib_.model->navigation.currentUid(), opened);
}

}  // namespace
}  // namespace tvn
