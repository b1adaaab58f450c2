/*
 * Builds the error window from a reason and a path, checks both texts, then shows it and closes it
 * through its button.
 */
#include "views/window/store_error_window.h"

#include <gtest/gtest.h>

#include "../../gui/gui_support.h"

namespace tvn {
namespace {

TEST(StoreErrorWindow, SaysWhyAndWhichFileAndItsButtonCloses) {
  StoreErrorWindow window("file is not a database", "/home/ada/.local/share/tavrin/drafts.sqlite");
  EXPECT_EQ(window.message(), "Cannot open the drafts database: file is not a database");
  // A substring match leaves the wording around the path free to change.
  EXPECT_NE(window.fileLine().find("/home/ada/.local/share/tavrin/drafts.sqlite"),
            std::string::npos);
  window.present();
  // Fatal, because a window never shown would also pass the invisibility check below.
  ASSERT_TRUE(test::runUntil([&] { return window.get_mapped(); }, 5000))
      << "the window was not mapped within 5 s";
  window.quitButton().activate();
  EXPECT_TRUE(test::runUntil([&] { return !window.get_visible(); }, 5000));
}

}  // namespace
}  // namespace tvn
