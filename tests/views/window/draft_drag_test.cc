// A draft dragged from the sidebar across the window with the real pointer: over the editor,
// which refuses it, every answer the window gives the drag is one the toolkit takes, so the
// drag goes by without a critical in the log, and letting go there leaves the draft as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtkmm/dropcontrollermotion.h>

#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../gui/main_window_fixture.h"
#include "views/sidebar/side_row_view.h"
#include "views/sidebar/sidebar_view.h"
#include "views/window/main_view.h"

namespace tvn {
namespace {

// Criticals of the toolkit's drawing layer while it lives.
class GdkCriticals {
 public:
  GdkCriticals() {
    handler_ = g_log_set_handler(
        "Gdk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
          static_cast<GdkCriticals*>(self)->seen.push_back(message ? message : "");
        },
        this);
  }
  ~GdkCriticals() { g_log_remove_handler("Gdk", handler_); }
  GdkCriticals(const GdkCriticals&) = delete;
  GdkCriticals& operator=(const GdkCriticals&) = delete;

  std::vector<std::string> seen;

 private:
  guint handler_ = 0;
};

class DraftDragTest : public test::MainWindowFixture {};

TEST_F(DraftDragTest, ADraftDraggedOverTheEditorIsRefusedWithoutACritical) {
  test::FakeKeyboard pointer;
  if (!pointer.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  const std::string dragged = addDraft("Moths at night", false);
  addDraft("Open draft", false);
  model_->navigation.open(model_->library.docs().front().uid);
  ASSERT_TRUE(test::runUntil([&] { return model_->navigation.editorShown(); }));
  ASSERT_TRUE(pointer.focus(*window_));

  // How many drag motions reached the editor's pane: each one has been answered by the
  // time the next arrives.
  int overEditor = 0;
  auto watch = Gtk::DropControllerMotion::create();
  watch->signal_motion().connect([&](double, double) { ++overEditor; });
  window_->editorPane().add_controller(watch);

  GdkCriticals criticals;
  SideRowView* row =
      test::sidebarRow(window_->view().sidebarView(), "doc:recent:" + dragged);
  ASSERT_TRUE(row);
  pointer.moveTo(*row, 0.3, 0.5);
  pointer.press(true);
  auto& library = model_->library;
  for (double step = 0.6; step <= 2.0 && !library.dragging(); step += 0.35) {
    pointer.moveTo(*row, 0.3, step);
    test::runUntil([&] { return library.dragging(); }, 300);
  }
  if (!library.dragging()) pointer.press(false);
  ASSERT_TRUE(library.dragging()) << "no drag started";

  // Across the editor, a few points at a time, as a hand moves.
  Gtk::Widget& pane = window_->editorPane();
  for (double fx = 0.3; fx <= 0.7; fx += 0.1) {
    const int before = overEditor;
    pointer.moveTo(pane, fx, 0.4);
    test::runUntil([&] { return overEditor > before; }, 2000);
  }
  EXPECT_GE(overEditor, 3) << "the drag never went over the editor";
  pointer.press(false);
  ASSERT_TRUE(test::runUntil([&] { return !library.dragging(); })) << "the drag never ended";

  EXPECT_TRUE(criticals.seen.empty()) << criticals.seen.front();
  const DocRow* kept = library.docRow(dragged);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->title, "Moths at night");
  EXPECT_FALSE(kept->deletedAt);
  window_->editorPane().remove_controller(watch);
}

}  // namespace
}  // namespace tvn
