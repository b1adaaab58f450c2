// The draft menu's entries by the draft's state and the row it belongs to, and what the
// entries do, on the real model.
#include "model/doc_menu_items.h"

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using testing::Library;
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

// A draft naming a folder that is gone: no check mark, no taking out; only the new folder.
TEST_F(DocMenuTest, AGoneFolderIsNotOffered) {
  shelf.folder('x', "Work", 1);
  shelf.settle();
  auto& library = shelf.model->library;
  library.moveToFolder(uid('b'), uid('x'), true);
  library.deleteFolder(uid('x'));
  shelf.exec("UPDATE docs SET folder = '" + uid('x') + "' WHERE uid = '" + uid('b') + "'");
  library.reloadList();
  EXPECT_EQ(titles(menu('b', false)[1].submenu), "New Folder…");
}

TEST(DocMenu, EveryEntryRunsItsOperation) {
  L10n::use("en");
  Library lib;
  lib.folder('x', "Work", 1);
  for (char c : std::string("abcd")) lib.add(c, 100 + c);
  lib.settle();
  auto& library = lib.model->library;
  const SideGroup pinned{SideGroup::Kind::pinned, {}}, recent{SideGroup::Kind::recent, {}};
  auto choose = [&](char c, bool sidebar, const SideGroup& group, const std::string& title,
                    const std::string& sub = {}) {
    auto entries = docMenuItems(*lib.model, *library.docRow(uid(c)), sidebar, group);
    for (auto& e : entries) {
      if (e.title != title) continue;
      if (sub.empty()) return e.handler();
      for (auto& s : e.submenu)
        if (s.title == sub) return s.handler();
    }
    FAIL() << title << " " << sub << " not offered";
  };

  choose('a', true, recent, "Pin");
  choose('b', true, recent, "Pin");
  EXPECT_EQ(lib.state(), "a:p b:p c: d:");
  const char top = library.pinned().front().uid.front();
  choose(top, true, pinned, "Move Down");
  EXPECT_EQ(library.pinned().back().uid.front(), top);
  choose(top, true, pinned, "Move Up");
  EXPECT_EQ(library.pinned().front().uid.front(), top);
  choose('a', true, pinned, "Unpin");
  choose('c', false, recent, "Move to Folder", "Work");
  choose('c', false, recent, "Archive");
  EXPECT_EQ(lib.state(), "a: b:p c:ax d:");
  choose('c', false, recent, "Unarchive");
  choose('c', false, recent, "Move to Folder", "Take Out of Folder");
  EXPECT_EQ(lib.state(), "a: b:p c: d:");
  choose('d', false, recent, "Move to Folder", "New Folder…");
  EXPECT_EQ(library.folders().size(), 2u);
  EXPECT_EQ(library.renamingFolder(), library.folders().back().uid);
  EXPECT_EQ(library.docRow(uid('d'))->folder, library.folders().back().uid);
  choose('d', false, recent, "Move to Trash");
  EXPECT_TRUE(library.docRow(uid('d'))->deletedAt);
  choose('d', false, recent, t("library.action.restore"));
  EXPECT_FALSE(library.docRow(uid('d'))->deletedAt);
  library.trash(uid('d'));
  choose('d', false, recent, t("library.action.delete_forever"));
  EXPECT_EQ(library.docRow(uid('d')), nullptr);
  L10n::reset();
}

}  // namespace
}  // namespace tvn
