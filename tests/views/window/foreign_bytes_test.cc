// Bytes that are not UTF-8, written into the database by another program (or an older
// file): a draft's title and excerpt, and a note's tag. The window starts on them, the log
// shows the note, and the draft opens from the sidebar and saves what is typed into it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#include "../../common/temp_home.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../gui/shown_main_window.h"
#include "base/utf8.h"
#include "model/app_model.h"
#include "store/store.h"
#include "views/sidebar/side_row_view.h"
#include "views/sidebar/sidebar_view.h"
#include "views/window/main_view.h"

namespace tvn {
namespace {

TEST(ForeignBytes, ATitleAndATagThatAreNotUtf8StopNeitherTheWindowNorTheLogNorTheDraft) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  testing::TempHome home;
  const std::string bad = "abcdefghijk2";
  const auto file = home.dataDir() / "drafts.sqlite";
  {
    // The editor page's document state: its content JSON as UTF-8.
    const auto state = [](const std::string& text) {
      const std::string json = R"({"type":"doc","html":"<p>)" + text + R"(</p>"})";
      return Bytes(json.begin(), json.end());
    };
    Store store(file);
    store.saveDoc(bad, "first", state("first"), 1, 1, "first", 1, std::nullopt, false);
    // Newer, so the window opens on it and the other is opened from the sidebar.
    store.saveDoc("abcdefghijk3", "more", state("more"), 1, 1, "more", 1, std::nullopt, true);
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         // "Bad\xFF \xFEtitle", an excerpt cut inside a character, "walk #t\xFFag"
                         "UPDATE docs SET title = CAST(X'426164FF20FE7469746C65' AS TEXT),"
                         "  excerpt = CAST(X'66697273742077C3' AS TEXT) WHERE uid = 'abcdefghijk2';"
                         "INSERT INTO notes (uid, body, at, tz) VALUES ('abcdefghijk4',"
                         "  CAST(X'77616C6B202374FF6167' AS TEXT), 1700000000000, 'UTC');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);

  test::ShownMainWindow shown;
  ASSERT_TRUE(shown.present());
  AppModel& model = *shown.model;
  const DocRow* row = model.library.docRow(bad);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->title, "Bad\xEF\xBF\xBD \xEF\xBF\xBDtitle");
  EXPECT_TRUE(isValidUtf8(row->excerpt));

  // The notes are read with the first list reload (the start reads only the drafts).
  model.library.reloadList();
  auto& sidebar = shown.window->view().sidebarView();
  SideRowView* log = test::sidebarRow(sidebar, "nav:log");
  ASSERT_TRUE(log);
  keyboard.click(*log);
  ASSERT_TRUE(test::runUntil([&] { return model.navigation.route() == Route::log; }));
  ASSERT_TRUE(test::runUntil([&] { return !model.log.notes().empty(); }));
  EXPECT_EQ(model.log.notes().front().body,
            "walk #t\xEF\xBF\xBD"
            "ag");
  // Laid out and drawn: wait for the log's frame.
  ASSERT_TRUE(test::runUntil([] { return !g_main_context_pending(nullptr); }));
  ASSERT_TRUE(shown.window->get_mapped());

  SideRowView* draft = test::sidebarRow(sidebar, "doc:recent:" + bad);
  ASSERT_TRUE(draft);
  keyboard.click(*draft);
  ASSERT_TRUE(test::runUntil([&] {
    return model.navigation.route() == Route::doc && model.navigation.currentUid() == bad &&
           model.navigation.editorShown();
  }));
  ASSERT_TRUE(keyboard.focus(*shown.window));
  keyboard.type("zz");
  ASSERT_TRUE(test::runUntil([&] {
    test::wait(shown.host->flush());
    auto saved = model.store->rowFor(bad);
    return saved && (saved->title + saved->excerpt).find("zz") != std::string::npos;
  })) << model.store->rowFor(bad)->title;
  EXPECT_TRUE(isValidUtf8(model.store->rowFor(bad)->title));
}

}  // namespace
}  // namespace tvn
