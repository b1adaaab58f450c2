/*
 * Exercises the settings store, a JSON file behind static calls and a cache in memory. Values go
 * in through the setters, and resetCache then makes the readers go back to the file, as a new
 * process would. Other tests first put a damaged file, or a file in place of a folder, in the way
 * and watch what the readers, the diagnostics and the next write make of it. Paths lie under the
 * temporary root, and the last tests check where the data folder is and how it is made.
 */
#include "platform/defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../common/temp_home_fixture.h"
#include "base/diag.h"

namespace tvn {
namespace {

using nlohmann::json;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class DefaultsTest : public TempHome {};

// Gives an empty string for a file that cannot be opened, so a missing file shows up as a failed
// comparison or a parse error.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(DefaultsTest, EveryKindSurvivesANewProcess) {
  Defaults::setString("lastUid", "abc");
  Defaults::setBool("keepRunning", true);
  Defaults::setInt("count", -7);
  Defaults::setDouble("snapshotW", 812.5);
  Defaults::setJson("resume", json{{"pos", 3}});
  Defaults::setStrings("closedFolders", {"f1", "f2"});

  EXPECT_EQ(Defaults::file(), root() / "config" / "tavrin" / "defaults.json");
  Defaults::resetCache();  // what a new process would read

  EXPECT_EQ(Defaults::getString("lastUid"), "abc");
  EXPECT_EQ(Defaults::getBool("keepRunning"), true);
  EXPECT_EQ(Defaults::getInt("count"), -7);
  EXPECT_EQ(Defaults::getDouble("snapshotW"), 812.5);
  EXPECT_EQ(Defaults::getJson("resume"), (json{{"pos", 3}}));
  EXPECT_EQ(Defaults::getStrings("closedFolders"), (std::vector<std::string>{"f1", "f2"}));
  // Parsed here without the store, so a fault shared by its writer and reader cannot hide.
  EXPECT_TRUE(json::parse(readFile(Defaults::file())).is_object());
}

TEST_F(DefaultsTest, ReadersGiveNothingForAbsentKeysAndOtherKinds) {
  Defaults::setJson("text", "a");
  Defaults::setJson("flag", true);
  // One number among the texts makes getStrings refuse the whole list; it does not answer with
  // just "a".
  Defaults::setJson("mixed", json::array({"a", 1}));
  Defaults::setJson("object", json::object());

  EXPECT_EQ(Defaults::getString("missing"), std::nullopt);
  EXPECT_EQ(Defaults::getBool("text"), std::nullopt);
  EXPECT_EQ(Defaults::getInt("flag"), std::nullopt);
  EXPECT_EQ(Defaults::getDouble("text"), std::nullopt);
  EXPECT_EQ(Defaults::getString("flag"), std::nullopt);
  EXPECT_EQ(Defaults::getStrings("mixed"), std::nullopt);
  EXPECT_EQ(Defaults::getStrings("object"), std::nullopt);
  EXPECT_FALSE(Defaults::contains("missing"));
  // contains() asks only whether the key is there, whatever kind its value has.
  EXPECT_TRUE(Defaults::contains("object"));
}

TEST_F(DefaultsTest, NumbersReadAcrossIntegerAndFloatingPoint) {
  struct Case {
    json stored;
    std::optional<int64_t> asInt;
    std::optional<double> asDouble;
  };
  // Fractions are cut toward zero, so -2.9 gives -2 and not -3. 1e300 and 2^64 - 1 are past
  // int64_t and give no integer, yet both still read as doubles, the latter rounded to 2^64.
  const Case cases[] = {
      {json(3), 3, 3.0},
      {json(2.9), 2, 2.9},
      {json(-2.9), -2, -2.9},
      {json(1e300), std::nullopt, 1e300},
      {json(18446744073709551615u), std::nullopt, 18446744073709551615.0},
  };
  for (const auto& c : cases) {
    Defaults::setJson("n", c.stored);
    EXPECT_EQ(Defaults::getInt("n"), c.asInt) << c.stored;
    EXPECT_EQ(Defaults::getDouble("n"), c.asDouble) << c.stored;
  }
}

TEST_F(DefaultsTest, RemovingAKeyIsWrittenAtOnce) {
  Defaults::setString("a", "1");
  // A second key shows that the removal takes out "a" alone and does not empty the file.
  Defaults::setString("b", "2");
  Defaults::remove("a");
  Defaults::resetCache();
  EXPECT_FALSE(Defaults::contains("a"));
  EXPECT_EQ(Defaults::getString("b"), "2");
}

TEST_F(DefaultsTest, TheFileIsPrivateAndNoTemporaryFileIsLeft) {
  Defaults::setString("a", "1");
  // A second value for the same key makes the store replace what it holds, and flush() ends any
  // waiting write before the folder is inspected.
  Defaults::setString("a", "2");
  Defaults::flush();
  struct stat info {};
  ASSERT_EQ(stat(Defaults::file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Counts whatever is in the folder, under any name, so the one entry allowed is the settings
  // file itself.
  int files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(Defaults::file().parent_path())) {
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(DefaultsTest, AnUnreadableFileCountsAsEmptyAndIsReplacedOnTheNextWrite) {
  std::filesystem::create_directories(Defaults::file().parent_path());
  std::ofstream(Defaults::file()) << "{not json";
  std::vector<std::string> lines;
  // The sink holds a reference to the local lines, so the previous one must be back before this
  // test returns.
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });

  EXPECT_FALSE(Defaults::contains("anything"));
  Defaults::setBool("keepRunning", false);
  setDiagSink(previous);

  // One line for the read and the write together: the bad file is reported once, not again at each
  // access.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[tvn] defaults: "), std::string::npos);
  Defaults::resetCache();
  EXPECT_EQ(Defaults::getBool("keepRunning"), false);
}

TEST_F(DefaultsTest, ABurstOfChangesWaitsAndIsWrittenOnce) {
  // With an hour to wait, only the flush() below can bring the changes to the disk within this
  // test.
  Defaults::setWriteDelay(std::chrono::hours(1));
  Defaults::setString("lastUid", "a");
  Defaults::setString("lastUid", "b");
  Defaults::setBool("keepRunning", false);
  // Nothing touched the disk yet: a draft switch costs no file write on the main loop.
  EXPECT_FALSE(std::filesystem::exists(Defaults::file()));
  EXPECT_EQ(Defaults::getString("lastUid"), "b");
  Defaults::flush();
  // The delay is set by a static call and not tied to this test's objects, so the hour is ended
  // here.
  Defaults::setWriteDelay(std::chrono::milliseconds(300));
  auto written = json::parse(readFile(Defaults::file()));
  EXPECT_EQ(written, (json{{"lastUid", "b"}, {"keepRunning", false}}));
  // Written compact, on one line.
  EXPECT_EQ(readFile(Defaults::file()), written.dump() + "\n");
}

TEST_F(DefaultsTest, AFileWeCannotReadIsKeptAsideWithEverySetting) {
  // 65 lists nested in each other, inside an object when used below: valid JSON, refused for its
  // depth.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  // Valid JSON too, but just over 1 MiB: 1048576 letters and 9 characters around them.
  const std::string wide = "{\"a\": \"" + std::string(1 << 20, 'x') + "\"}";
  for (const std::string& content :
       {std::string("{\"closedGroups\": [\"pinned\"],"), "{\"x\": " + deep + "}", wide}) {
    // Drops the settings cached in the round before; without this the new content would never be
    // looked at.
    Defaults::resetCache();
    std::filesystem::create_directories(Defaults::file().parent_path());
    std::ofstream(Defaults::file(), std::ios::binary) << content;
    auto previous = setDiagSink([](std::string_view) {});
    EXPECT_FALSE(Defaults::contains("closedGroups"));
    Defaults::setBool("keepRunning", true);
    Defaults::flush();
    setDiagSink(previous);
    auto broken = Defaults::file();
    broken += ".broken";
    // The rounds share one ".broken" name, so each must replace the copy left by the last. The
    // message is cut to 40 characters because one content is over a million long.
    EXPECT_EQ(readFile(broken), content) << content.substr(0, 40);
    EXPECT_EQ(json::parse(readFile(Defaults::file())), (json{{"keepRunning", true}}));
  }
}

// One bad value costs that one setting only, never the others.
TEST_F(DefaultsTest, AValueOutOfRangeOrOfAnotherTypeFallsBackAloneAndTheRestIsKept) {
  struct Case {
    const char* value;
    const char* name;
  };
  const Case cases[] = {
      {"1e400", "past a double"},        {"-1e400", "past a double, negative"},
      {"12e99999", "far past a double"}, {"\"wide\"", "text for a number"},
      {"[1]", "a list for a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Defaults::resetCache();
    std::filesystem::create_directories(Defaults::file().parent_path());
    // The bad value stands among good ones. The note holds the same digits inside a text, which
    // must come through unchanged, and 1e-400 is too small for a double but counts as 0, not as a
    // bad value.
    const std::string content = std::string("{\"snapshotW\": ") + c.value +
                                ", \"note\": \"1e400 in text\", \"keepRunning\": false, "
                                "\"closedGroups\": [\"pinned\"], \"tiny\": 1e-400}";
    std::ofstream(Defaults::file(), std::ios::binary) << content;
    EXPECT_EQ(Defaults::getDouble("snapshotW"), std::nullopt);
    EXPECT_EQ(Defaults::getInt("snapshotW"), std::nullopt);
    EXPECT_EQ(Defaults::getBool("keepRunning"), false);
    EXPECT_EQ(Defaults::getStrings("closedGroups"), std::vector<std::string>{"pinned"});
    EXPECT_EQ(Defaults::getString("note"), "1e400 in text");
    EXPECT_EQ(Defaults::getDouble("tiny"), 0.0);
    // Changing another key forces the file to be written anew, which is where settings that were
    // read but not carried over would be lost.
    Defaults::setString("lastUid", "abc");
    Defaults::flush();
    auto broken = Defaults::file();
    broken += ".broken";
    // A file with one bad value still counts as read, so it is not set aside as an unreadable one
    // is.
    EXPECT_FALSE(std::filesystem::exists(broken));
    auto written = json::parse(readFile(Defaults::file()));
    EXPECT_EQ(written["keepRunning"], false);
    EXPECT_EQ(written["closedGroups"], json::array({"pinned"}));
    EXPECT_EQ(written["lastUid"], "abc");
  }
}

TEST_F(DefaultsTest, AFailedWriteIsReportedAndTheValueKeptForTheProcess) {
  // A plain file where the configuration folder should be makes every write fail.
  std::ofstream(root() / "config") << "";
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  Defaults::setString("lastUid", "abc");
  // Forces the write to be tried while the sink is still in place, so that its report lands in
  // lines.
  Defaults::flush();
  setDiagSink(previous);

  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(Defaults::getString("lastUid"), "abc");
  // The value lived only in memory; once the cache is dropped there is no file to bring it back.
  Defaults::resetCache();
  EXPECT_FALSE(Defaults::contains("lastUid"));
}

TEST_F(DefaultsTest, TheDataFolderFollowsTheOverride) {
  EXPECT_EQ(Defaults::dataDir(), root() / "data" / "tavrin");
  setEnv("TVN_DATA_DIR", "");  // present but empty: no override
  EXPECT_EQ(Defaults::dataDir(), root() / "data" / "tavrin");
  // The override is the data folder itself: no "tavrin" is added below it.
  setEnv("TVN_DATA_DIR", (root() / "elsewhere").string());
  EXPECT_EQ(Defaults::dataDir(), root() / "elsewhere");
}

TEST_F(DefaultsTest, TheDataFolderIsMadePrivateWithItsAccountsFolder) {
  // Asking for the path does not create the folder; makeDataDir() does.
  EXPECT_FALSE(std::filesystem::exists(Defaults::dataDir()));
  ASSERT_TRUE(Defaults::makeDataDir());
  for (const auto& folder : {Defaults::dataDir(), Defaults::dataDir() / "accounts"}) {
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask leaves out the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_TRUE(Defaults::makeDataDir());  // a second call finds them there
}

}  // namespace
}  // namespace tvn
