// The extension host's sign-in file: what it holds, and that nobody else can ever read it.
#include "account/safari_bridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/temp_home_fixture.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

const AccountInfo kAda{"", 9, 42, "Ada", "ada@example.com"};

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
    ASSERT_EQ(text.has_value(), c.file.has_value());
    if (text) {
      EXPECT_EQ(Json::parse(*text), *c.file);
    }
  }
}

class SafariBridgeFile : public TempHome {};

TEST_F(SafariBridgeFile, IsWrittenForTheOwnerOnlyInAPrivateFolderAndRemoved) {
  auto path = SafariBridge::file();
  ASSERT_TRUE(path);
  const fs::path file = *path;
  EXPECT_EQ(file.parent_path().parent_path(), root() / "data");
  // A group folder someone left open is closed before anything is written into it.
  fs::create_directories(file.parent_path());
  fs::permissions(file.parent_path(), fs::perms(0755));

  SafariBridge::writeOrRemove(std::string(R"({"token":"first"})"));
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  EXPECT_EQ(modeOf(file), 0600u);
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
  for (const auto& c : cases) EXPECT_EQ(SafariBridge::extensionsPage(c.desktopId), c.page);
  EXPECT_FALSE(SafariBridge::enabled());  // browsers do not tell
}

}  // namespace
}  // namespace tvn
