// The data folder's lock: held by one process at a time, and never given up as "no lock" when
// the lock file cannot be had: only a file system that keeps no locks lets the folder be used
// without one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../common/temp_home.h"
#include "platform/data_folder_lock.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;
using State = DataFolderLock::State;

TEST(DataFolderLock, AFolderWhoseLockFileCannotBeHadIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> arrange;
    bool root;  // whether the case holds for root too
  };
  const Case cases[] = {
      {"a folder named tavrin.lock",
       [](const fs::path& folder) { fs::create_directory(folder / "tavrin.lock"); }, true},
      {"a link to itself",
       [](const fs::path& folder) { fs::create_symlink("tavrin.lock", folder / "tavrin.lock"); },
       true},
      {"a link into a missing folder",
       [](const fs::path& folder) {
         fs::create_symlink(folder / "gone" / "tavrin.lock", folder / "tavrin.lock");
       },
       true},
      {"a missing data folder", [](const fs::path& folder) { fs::remove(folder); }, true},
      {"a lock file without permission",
       [](const fs::path& folder) {
         std::ofstream(folder / "tavrin.lock").put('x');
         fs::permissions(folder / "tavrin.lock", fs::perms::none);
       },
       false},
      {"a folder that cannot be written",
       [](const fs::path& folder) {
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.root && geteuid() == 0) continue;  // root opens any file
    testing::TempHome home;
    const fs::path folder = home.root() / "folder";
    fs::create_directory(folder);
    c.arrange(folder);
    DataFolderLock lock(folder);
    EXPECT_EQ(lock.state(), State::unreachable);
    EXPECT_FALSE(lock.usable());
    EXPECT_NE(lock.reason().find("tavrin.lock"), std::string::npos) << lock.reason();
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, ignored);
  }
}

TEST(DataFolderLock, OnlyAFileSystemWithoutLocksLetsTheFolderBeUsedUnguarded) {
  const std::pair<int, State> cases[] = {
      {EWOULDBLOCK, State::inUse},    {ENOLCK, State::unguarded},   {ENOSYS, State::unguarded},
      {EOPNOTSUPP, State::unguarded}, {EBADF, State::unreachable},  {EINVAL, State::unreachable},
      {EIO, State::unreachable},      {EACCES, State::unreachable},
  };
  for (const auto& [error, state] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(DataFolderLock::afterLockError(error), state);
  }
}

}  // namespace
}  // namespace tvn
