// The autostart entry: its Exec line must start exactly this program with "--login" whatever
// characters the path holds, the switch reads its state back from the file, and turning it
// off removes only an entry we wrote.
#include "platform/login_item.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../common/temp_home_fixture.h"

namespace tvn {
namespace {

// What a desktop runs for an entry: the Exec value read as a string, field codes "%%"
// turned back to "%", then split by the desktop's command-line rules.
std::vector<std::string> desktopArgv(const std::string& entry) {
  GKeyFile* file = g_key_file_new();
  std::vector<std::string> argv;
  if (g_key_file_load_from_data(file, entry.c_str(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    std::string line;
    for (const char* c = exec ? exec : ""; *c; ++c) {
      line += *c;
      if (c[0] == '%' && c[1] == '%') ++c;
    }
    g_free(exec);
    gchar** parsed = nullptr;
    if (g_shell_parse_argv(line.c_str(), nullptr, &parsed, nullptr))
      for (gchar** each = parsed; *each; ++each) argv.emplace_back(*each);
    g_strfreev(parsed);
  }
  g_key_file_free(file);
  return argv;
}

TEST(AutostartExec, EveryProgramPathStartsTheSameProgram) {
  const std::string paths[] = {
      "/usr/bin/tavrin",          "/home/ann/My Apps/tavrin",
      "/opt/\"quoted\"/tavrin",   "/opt/it's/tavrin",
      "/opt/back\\slash/tavrin",  "/opt/100%/tavrin %f",
      "/opt/$HOME/`id`/tavrin",   "/opt/semi;colon&amp|pipe/(x)*?#~<>",
      "/opt/tab\there/new\nline", "/opt/\\\\double\\\\",
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    const std::string entry = LoginItem::entryText({path, "--login"});
    EXPECT_EQ(desktopArgv(entry), (std::vector<std::string>{path, "--login"})) << entry;
  }
}

TEST(AutostartExec, PlainArgumentsStayUnquotedAndOthersAreQuoted) {
  struct Case {
    std::string argument;
    std::string written;
  };
  const Case cases[] = {
      {"/usr/bin/tavrin", "/usr/bin/tavrin"},
      {"--login", "--login"},
      {"a b", "\"a b\""},
      {"say \"hi\"", "\"say \\\\\"hi\\\\\"\""},  // \" inside quotes, its backslash escaped again
      {"50%", "50%%"},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(LoginItem::execArgument(c.argument), c.written);
  }
  EXPECT_EQ(LoginItem::execArgument(std::string("nul\0here", 8)), std::nullopt);
}

class LoginItemFile : public TempHome {
 protected:
  std::string read() {
    std::ifstream in(LoginItem::entryFile());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(LoginItemFile, OnWritesTheEntryAndOffRemovesIt) {
  EXPECT_EQ(LoginItem::entryFile(), root() / "config" / "autostart" / "com.tavrin.mac.desktop");
  EXPECT_FALSE(LoginItem::enabled());
  EXPECT_EQ(LoginItem::set(true), std::nullopt);
  EXPECT_TRUE(LoginItem::enabled());
  EXPECT_EQ(desktopArgv(read()), (std::vector<std::string>{LoginItem::program(), "--login"}));
  // Turning it on twice, and off twice, both succeed.
  EXPECT_EQ(LoginItem::set(true), std::nullopt);
  EXPECT_EQ(LoginItem::set(false), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(LoginItem::entryFile()));
  EXPECT_EQ(LoginItem::set(false), std::nullopt);
  EXPECT_FALSE(LoginItem::enabled());
}

TEST_F(LoginItemFile, AnEntryWeDidNotWriteIsLeftAloneAndNotTakenForOurs) {
  std::filesystem::create_directories(LoginItem::entryFile().parent_path());
  const std::string foreign = "[Desktop Entry]\nType=Application\nExec=/bin/other\n";
  std::ofstream(LoginItem::entryFile()) << foreign;
  EXPECT_FALSE(LoginItem::enabled());
  EXPECT_EQ(LoginItem::set(false), std::nullopt);
  EXPECT_EQ(read(), foreign);
}

TEST_F(LoginItemFile, ADisabledEntryReadsAsOff) {
  ASSERT_EQ(LoginItem::set(true), std::nullopt);
  std::ofstream(LoginItem::entryFile(), std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(LoginItem::enabled());
}

TEST_F(LoginItemFile, ARefusedWriteReportsAndLeavesItOff) {
  // A file where the folder should be: nothing can be written under it, even for root.
  std::filesystem::create_directories(root() / "config");
  std::ofstream(root() / "config" / "autostart") << "not a folder";
  auto failure = LoginItem::set(true);
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->empty());
  EXPECT_FALSE(LoginItem::enabled());
}

}  // namespace
}  // namespace tvn
