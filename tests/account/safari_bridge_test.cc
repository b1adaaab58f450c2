// The extension host's sign-in file: what it holds, and that nobody else can ever read it.
#include "account/safari_bridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/diag.h"

#include "../common/temp_home_fixture.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

// The token is empty on purpose. SafariBridge::contents takes the token as an argument of its own,
// so a "tok" in the result can only have come from there.
const AccountInfo kAda{"", 9, 42, "Ada", "ada@example.com"};

// Gives the permission bits without the file type. A path that cannot be read gives 0, which
// equals none of the modes expected below, so a missing file fails the check.
unsigned modeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(SafariBridgeContents, NamesTheAccountAndNeedsAToken) {
  struct Case {
    std::optional<AccountInfo> account;
    std::optional<std::string> token;
    std::optional<Json> file;  // nothing: the file is removed
  };
  // Without a name the file shows the email address in its place.
  AccountInfo nameless = kAda;
  nameless.name.clear();
  const Case cases[] = {
      {kAda, "tok", Json{{"server", "https://s"}, {"token", "tok"}, {"name", "Ada"}}},
      {nameless, "tok",
       Json{{"server", "https://s"}, {"token", "tok"}, {"name", "ada@example.com"}}},
      {kAda, "", std::nullopt},
      {kAda, std::nullopt, std::nullopt},
      {std::nullopt, "tok", std::nullopt},
  };
  for (const auto& c : cases) {
    auto text = SafariBridge::contents(c.account, c.token, "https://s");
    // Must end the test on a mismatch, because c.file is dereferenced below whenever there is
    // text.
    ASSERT_EQ(text.has_value(), c.file.has_value());
    if (text) {
      // Compared as parsed JSON, so key order and spacing are free to change.
      EXPECT_EQ(Json::parse(*text), *c.file);
    }
  }
}

class SafariBridgeFile : public TempHome {};

TEST_F(SafariBridgeFile, IsWrittenForTheOwnerOnlyInAPrivateFolderAndRemoved) {
  auto path = SafariBridge::file();
  ASSERT_TRUE(path);
  const fs::path file = *path;
  // The file lies two levels below the data folder's parent path: one group folder inside it, then
  // the file. That group folder is what the mode checks are about.
  EXPECT_EQ(file.parent_path().parent_path(), root() / "data");
  // A group folder someone left open is closed before anything is written into it.
  fs::create_directories(file.parent_path());
  // Set explicitly, since the mode that create_directories gives depends on the umask.
  fs::permissions(file.parent_path(), fs::perms(0755));

  SafariBridge::writeOrRemove(std::string(R"({"token":"first"})"));
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  EXPECT_EQ(modeOf(file), 0600u);
  // Writing over an existing file must replace the text entirely and keep the mode at 0600, so
  // both are checked again after this second write.
  SafariBridge::writeOrRemove(std::string(R"({"token":"second"})"));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), R"({"token":"second"})");
  EXPECT_EQ(modeOf(file), 0600u);
  // Nothing else is left beside it (no temporary file of the replacing write).
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

  SafariBridge::writeOrRemove(std::nullopt);
  EXPECT_FALSE(fs::exists(file));
  SafariBridge::writeOrRemove(std::nullopt);  // already gone: quietly nothing
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SafariBridgeFile, AGroupFolderThatIsALinkOrAnotherUsersIsLeftAlone) {
  const fs::path group = fs::path(*SafariBridge::file()).parent_path();
  const fs::path elsewhere = root() / "elsewhere";
  struct Case {
    const char* what;
    // Runs once its surroundings exist: the link needs its target, and both variants need the
    // group folder's own place to be free.
    std::function<void()> plant;  // puts the folder in the group folder's place
    fs::path folder;              // the folder that must stay as it was
  };
  std::vector<Case> cases = {
      {"a link to another folder", [&] { fs::create_directory_symlink(elsewhere, group); },
       elsewhere},
  };
  // Only the superuser can give a folder away to test the owner.
  if (::geteuid() == 0) {
    // Added at run time because chown to another user needs the superuser; elsewhere only the link
    // is tested.
    cases.push_back({"another user's folder",
                     [&] {
                       fs::create_directory(group);
                       // Inside a lambda this returns from the lambda only, so the test goes on
                       // after a failed chown, with the failure recorded.
                       ASSERT_EQ(::chown(group.c_str(), 4242, 4242), 0);
                     },
                     group});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew in each round, as the previous round's cleanup removed them. Only the parent of
    // the group folder is made, leaving the place itself to plant.
    fs::create_directories(group.parent_path());
    fs::create_directories(elsewhere);
    c.plant();
    // 0755 is a mode the bridge would tighten to 0700 in a folder it accepts, so finding it
    // unchanged shows that the folder was not touched.
    fs::permissions(c.folder, fs::perms(0755));
    {
      // The inner scope closes the stream, so "kept" is on disk before the bridge runs.
      std::ofstream old(c.folder / "safari.json");
      old << "kept";
    }
    std::vector<std::string> lines;
    auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
    // Both paths are tried, writing and removing. Each must refuse with one log line, hence the
    // two lines expected below.
    SafariBridge::writeOrRemove(std::string(R"({"token":"secret"})"));
    SafariBridge::writeOrRemove(std::nullopt);
    setDiagSink(previous);

    EXPECT_EQ(modeOf(c.folder), 0755u);
    std::ifstream in(c.folder / "safari.json");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "kept");
    // One entry means that the refused write left no temporary file in the foreign folder either.
    EXPECT_EQ(std::distance(fs::directory_iterator(c.folder), fs::directory_iterator()), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("not the user's own folder"), std::string::npos) << lines[0];
    fs::remove_all(elsewhere);
    fs::remove_all(group);  // a link goes, never what it names
  }
}

TEST(SafariBridgeBrowser, KnowsTheExtensionsPageOfTheCommonBrowsersOnly) {
  struct Case {
    const char* desktopId;
    std::optional<std::string> page;
  };
  const Case cases[] = {
      {"firefox.desktop", "about:addons"},
      {"firefox-esr.desktop", "about:addons"},
      {"org.mozilla.firefox.desktop", "about:addons"},
      {"chromium.desktop", "chrome://extensions/"},
      {"google-chrome.desktop", "chrome://extensions/"},
      {"com.brave.Browser.desktop", "chrome://extensions/"},
      {"org.gnome.Epiphany.desktop", std::nullopt},
      {"", std::nullopt},
  };
  // Each browser family has one page, and an id outside the table's known ones, such as Epiphany's
  // or an empty one, yields nothing instead of a guess.
  for (const auto& c : cases) EXPECT_EQ(SafariBridge::extensionsPage(c.desktopId), c.page);
  EXPECT_FALSE(SafariBridge::enabled());  // browsers do not tell
}

}  // namespace
}  // namespace tvn
