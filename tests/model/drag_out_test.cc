// The files of drafts dragged out of the window: where they are written, with what
// permissions, and that removing them never touches anything but what was written.
#include "model/drag_out.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "../common/wait.h"
#include "../common/temp_home_fixture.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link reports its own mode and not that of its target. The mask drops the file
// type bits: a folder whose st_mode is 040700 comes back as 0700. If lstat fails, the zeroed
// struct gives 0 and the test is marked failed but goes on.
unsigned modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A file that cannot be opened reads as an empty string, so comparing with some text also proves
// that the file is there.
std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DragOutTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    setEnv("XDG_RUNTIME_DIR", (root() / "run").string());
    setEnv("XDG_CACHE_HOME", (root() / "cache").string());
    // This set-up makes only the runtime folder. The cache folder is left for write() to create
    // when it falls back to it.
    fs::create_directories(root() / "run");
  }
};

TEST_F(DragOutTest, FilesGoInTheirOwnFolderOfAPrivateOne) {
  DragOut out;
  auto first = out.write("Notes on moths", "# Moths\n");
  // The same title twice: because each write gets a folder of its own, both files keep the plain
  // name and neither overwrites the other.
  auto second = out.write("Notes on moths", "# Moths again\n");
  ASSERT_TRUE(first && second);

  EXPECT_EQ(DragOut::root(), root() / "run" / "tavrin-drag");
  EXPECT_EQ(first->filename(), "Notes on moths.md");
  EXPECT_EQ(first->parent_path().parent_path(), DragOut::root());
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(first->parent_path().filename().string().rfind("drag-", 0), 0u);
  EXPECT_EQ(first->parent_path().filename().string().size(), 5u + 36u);  // "drag-" + UUID
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(read(*first), "# Moths\n");
  EXPECT_EQ(read(*second), "# Moths again\n");
  EXPECT_EQ(modeOf(DragOut::root()), 0700u);
  EXPECT_EQ(modeOf(first->parent_path()), 0700u);
}

TEST_F(DragOutTest, WithoutARuntimeFolderTheCacheFolderServes) {
  for (const char* runtime : {"", "relative/run"}) {
    // An entry without a first character unsets the variable instead of setting it to nothing. A
    // relative path must be passed over in the same way, or files would land wherever the process
    // happens to run.
    setEnv("XDG_RUNTIME_DIR", runtime[0] ? std::optional<std::string>(runtime) : std::nullopt);
    DragOut out;
    auto file = out.write("a", "text");
    ASSERT_TRUE(file) << runtime;
    EXPECT_EQ(file->parent_path().parent_path(), root() / "cache" / "tavrin" / "drag");
    EXPECT_EQ(modeOf(root() / "cache" / "tavrin" / "drag"), 0700u);
  }
}

TEST_F(DragOutTest, APrivateFolderThatIsNotOursIsRefused) {
  // A link where the folder should be, planted by someone else or left by accident.
  fs::create_directories(root() / "elsewhere");
  // The link leads to a real folder, so a write that followed it would succeed. The refusal has to
  // come from looking at the link itself.
  fs::create_symlink(root() / "elsewhere", root() / "run" / "tavrin-drag");
  DragOut out;
  EXPECT_FALSE(out.write("a", "text"));
  EXPECT_TRUE(fs::is_empty(root() / "elsewhere"));
}

TEST_F(DragOutTest, AnOpenedUpFolderOfOursIsClosedAgain) {
  fs::create_directories(DragOut::root());
  // chmod is not narrowed by the umask, so the folder really stands at 0755 before the write.
  chmod(DragOut::root().c_str(), 0755);
  DragOut out;
  ASSERT_TRUE(out.write("a", "text"));
  EXPECT_EQ(modeOf(DragOut::root()), 0700u);
}

TEST_F(DragOutTest, NamesThatWouldLeaveTheFolderAreRefused) {
  DragOut out;
  // The length 3 keeps the zero byte inside the last name. Without it the string would end there
  // and become "a", which is a valid name.
  for (const std::string& base :
       std::vector<std::string>{"", "../escape", "a/b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(out.write(base, "text")) << base;
  }
  EXPECT_FALSE(fs::exists(root() / "run" / "escape.md"));
}

TEST_F(DragOutTest, AReleasedFileGoesAfterTheGraceAndTheRestAtQuit) {
  DragOut out;
  auto now = *out.write("now", "1");
  auto later = *out.write("later", "2");
  auto atQuit = *out.write("at quit", "3");

  // With no grace the file and its folder are gone before release() returns, without the event
  // loop running.
  out.release(now, std::chrono::milliseconds(0));
  EXPECT_FALSE(fs::exists(now.parent_path()));

  out.release(later, std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(later)) << "the drop target may still be copying it";
  testing::runUntil([&] { return !fs::exists(later.parent_path()); }, 2);
  // Checked again after the wait, since runUntil can also end because its time ran out.
  EXPECT_FALSE(fs::exists(later.parent_path()));

  EXPECT_TRUE(fs::exists(atQuit));
  // Takes files that were never released too, but leaves the shared private folder standing.
  out.removeAll();
  EXPECT_FALSE(fs::exists(atQuit.parent_path()));
  EXPECT_TRUE(fs::exists(DragOut::root()));
}

TEST_F(DragOutTest, WhatTheUserPutInPlaceOfOrBesideAFileStays) {
  DragOut out;
  auto replaced = *out.write("replaced", "ours");
  auto joined = *out.write("joined", "ours");
  // A file of the user's moved over ours, and one saved into our folder.
  std::ofstream(root() / "user.md") << "the user's";
  // The path stays the same while the file behind it is now another one, so a removal that went by
  // path alone would delete the user's text.
  fs::rename(root() / "user.md", replaced);
  std::ofstream(joined.parent_path() / "mine.md") << "the user's too";

  out.removeAll();
  EXPECT_EQ(read(replaced), "the user's");
  // Our own file still goes; its folder stays because it is not empty.
  EXPECT_FALSE(fs::exists(joined));
  EXPECT_EQ(read(joined.parent_path() / "mine.md"), "the user's too");
}

TEST_F(DragOutTest, FilesGoWithTheirOwner) {
  fs::path file;
  {
    DragOut out;
    file = *out.write("a", "text");
    // The loop does not run before the scope ends, so this timed removal is still pending when the
    // destructor deletes the file.
    out.release(file, std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(fs::exists(file.parent_path()));
  // The pending removal went with its owner: running the loop past it touches nothing.
  auto until = g_get_monotonic_time() + 60'000;
  // The clock counts microseconds: 60'000 is 60 ms, well past the 20 ms grace.
  testing::runUntil([&] { return g_get_monotonic_time() > until; }, 1);
}

}  // namespace
}  // namespace tvn
