// The draft menu's entries by the draft's state and the row it belongs to, and what the
// entries do, on the real model.
#include "model/doc_menu_items.h"

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using testing::uid;

class DocMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    for (char c = 'a'; c <= 'c'; ++c) shelf.add(c, 1000 + (c - 'a'));
    shelf.settle();
  }
  void TearDown() override { L10n::reset(); }

  const DocRow& row(char letter) { return *shelf.model->library.docRow(uid(letter)); }
  // Titles, "-" for a divider, "(off)" after a disabled entry, "[x]" after a checked one,
  // and a submenu in braces.
  static std::string titles(const std::vector<ActionItem>& items) {
    std::string out;
    for (const auto& item : items) {
      if (!out.empty()) out += " | ";
      if (item.separator) {
        out += "-";
        continue;
      }
      out += item.title;
      if (!item.enabled) out += " (off)";
      if (item.checked) out += " [x]";
      if (!item.submenu.empty()) out += " {" + titles(item.submenu) + "}";
    }
    return out;
  }
  std::vector<ActionItem> menu(char letter, bool sidebar, SideGroup group = {}) {
    return docMenuItems(*shelf.model, row(letter), sidebar, group);
  }

  testing::Library shelf;
};

TEST_F(DocMenuTest, EntriesFollowTheDraftsStateAndTheRow) {
  auto& library = shelf.model->library;
  EXPECT_EQ(titles(menu('a', false)),
            "Pin | Move to Folder {New Folder…} | Archive | - | Move to Trash");
  // Pinned drafts in the sidebar's pinned group move up and down; never on the page.
  library.setPinned(uid('a'), true);
  library.setPinned(uid('b'), true);
  const SideGroup pinned{SideGroup::Kind::pinned, ""};
  const auto top = library.pinned().front().uid.front();
  const auto bottom = library.pinned().back().uid.front();
  EXPECT_EQ(titles(menu(top, true, pinned)).substr(0, 39),
            "Unpin | Move Up (off) | Move Down | Mov");
  EXPECT_EQ(titles(menu(bottom, true, pinned)).substr(0, 39),
            "Unpin | Move Up | Move Down (off) | Mov");
  EXPECT_EQ(titles(menu(top, false)).find("Move Up"), std::string::npos);
  // Folders, the draft's own checked, taking out only when it is in one that exists.
  shelf.folder('x', "Work", 1);
  shelf.folder('y', "", 2);
  shelf.settle();
  library.moveToFolder(uid('c'), uid('x'), true);
  EXPECT_EQ(titles(menu('c', false)),
            "Pin | Move to Folder {Work [x] | Untitled folder | - | Take Out of Folder | New "
            "Folder…} | Archive | - | Move to Trash");
  library.setArchived(uid('c'), true);
  EXPECT_NE(titles(menu('c', false)).find("Unarchive"), std::string::npos);
  // In the trash: restore and delete forever only.
  library.trash(uid('c'));
  EXPECT_EQ(titles(menu('c', false)), "Restore | Delete Forever");
}

TEST_F(DocMenuTest, EntriesRunTheirOperations) {
  auto items = menu('a', false);
  items[0].handler();  // pin
  EXPECT_TRUE(row('a').pinned);
  menu('a', false).back().handler();  // trash
  EXPECT_TRUE(row('a').deletedAt);
  auto trashed = menu('a', false);
  trashed[0].handler();  // restore
  EXPECT_FALSE(row('a').deletedAt);
  // A new folder from the submenu files the draft into it.
  auto filing = menu('b', false)[1].submenu;
  filing.back().handler();
  ASSERT_EQ(shelf.model->library.folders().size(), 1u);
  EXPECT_EQ(row('b').folder, shelf.model->library.folders().front().uid);
}

}  // namespace
}  // namespace tvn
