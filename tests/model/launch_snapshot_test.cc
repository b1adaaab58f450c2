/*
 * Saves and reloads the picture shown at launch, which lives in two places: a PNG file in the data
 * folder, and a record in Defaults with the draft's uid and the display size. Loading needs a file
 * with a readable header and a matching uid, then works out the size from the record or the
 * header. Several tests edit the file or the record directly between save and load to reach states
 * that a save alone would not produce. Failed saves must leave both places unchanged.
 */
#include "model/launch_snapshot.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../common/temp_home_fixture.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

// The start of a PNG file of the given pixel size: enough for a reader of its header.
std::string png(uint32_t width, uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t value : {width, height}) {
    // PNG stores sizes with the highest byte first: 1600 is written as 00 00 06 40.
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
  }
  // These five bytes complete the 13 bytes of header data. No checksum or pixels follow, so the
  // picture can be recognised and measured but not drawn.
  return bytes + std::string("\x08\x06\0\0\0", 5);
}

class LaunchSnapshotTest : public TempHome {};

TEST_F(LaunchSnapshotTest, APictureIsShownOnlyForTheDraftItShows) {
  // The display size is half the pixel size here, so a load that returned the header's numbers
  // would be noticed.
  ASSERT_TRUE(LaunchSnapshot::save(png(1600, 1200), "draftA", 800, 600));
  EXPECT_EQ(LaunchSnapshot::file(), Defaults::dataDir() / "launch-snapshot.png");

  auto picture = LaunchSnapshot::load("draftA");
  ASSERT_TRUE(picture);
  EXPECT_EQ(*picture, (LaunchSnapshot::Picture{png(1600, 1200), 800, 600}));
  // Asking for another draft is refused but must not delete the picture, as the next load shows.
  EXPECT_FALSE(LaunchSnapshot::load("draftB"));
  EXPECT_TRUE(LaunchSnapshot::load("draftA"));  // a later start with A current again
}

TEST_F(LaunchSnapshotTest, WithoutAPositiveSavedWidthThePicturesOwnSizeIsUsed) {
  ASSERT_TRUE(LaunchSnapshot::save(png(640, 480), "a", 320, 240));
  struct Case {
    std::optional<double> width, height;
    double expectedWidth, expectedHeight;
  };
  // The width decides for both: if it is missing, zero or negative, the header's 640 by 480
  // replaces the pair, even though a height of 240 is stored. With a good width, a missing height
  // reads as 0.
  const Case cases[] = {
      {320, 240, 320, 240}, {std::nullopt, 240, 640, 480}, {0, 240, 640, 480},
      {-5, 240, 640, 480},  {320, std::nullopt, 320, 0},
  };
  for (const auto& c : cases) {
    for (auto [key, value] : {std::pair{"snapshotW", c.width}, std::pair{"snapshotH", c.height}}) {
      if (value) {
        Defaults::setDouble(key, *value);
      } else {
        // Removing the key matters because the save or an earlier case has left a value there.
        Defaults::remove(key);
      }
    }
    auto picture = LaunchSnapshot::load("a");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.expectedWidth) << c.width.value_or(-1);
    EXPECT_EQ(picture->height, c.expectedHeight) << c.width.value_or(-1);
  }
}

// The sizes come from a file the user may edit: the picture never outgrows the screen.
TEST_F(LaunchSnapshotTest, TheSizeReadBackIsClampedToTheScreen) {
  ASSERT_TRUE(LaunchSnapshot::save(png(640, 480), "a", 320, 240));
  const LaunchSnapshot::Size screen{1920, 1080};
  struct Case {
    double width, height;
    double expectedWidth, expectedHeight;
  };
  // Each side is held between 0 and the screen independently: 5000 by 200 becomes 1920 by 200, and
  // a height of -50 becomes 0.
  const Case cases[] = {
      {320, 240, 320, 240},    {1e9, 1e9, 1920, 1080}, {5000, 200, 1920, 200},
      {320, 1e300, 320, 1080}, {320, -50, 320, 0},
  };
  for (const auto& c : cases) {
    Defaults::setDouble("snapshotW", c.width);
    Defaults::setDouble("snapshotH", c.height);
    auto picture = LaunchSnapshot::load("a", screen);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.expectedWidth) << c.width;
    EXPECT_EQ(picture->height, c.expectedHeight) << c.height;
  }
  // The picture's own size is held to the screen as well.
  Defaults::remove("snapshotW");
  // Without a stored width the header's 640 by 480 is taken, then cut to 600 by 400.
  auto own = LaunchSnapshot::load("a", LaunchSnapshot::Size{600, 400});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->width, 600);
  EXPECT_EQ(own->height, 400);
}

TEST_F(LaunchSnapshotTest, AMissingOrDamagedFileShowsNothing) {
  ASSERT_TRUE(LaunchSnapshot::save(png(10, 10), "a", 10, 10));
  // The record still names draft "a", so only the file's content can cause the refusal.
  std::ofstream(LaunchSnapshot::file()) << "not a picture";
  EXPECT_FALSE(LaunchSnapshot::load("a"));
  std::filesystem::remove(LaunchSnapshot::file());
  EXPECT_FALSE(LaunchSnapshot::load("a"));
}

TEST_F(LaunchSnapshotTest, AFailedSaveKeepsThePreviousPictureAndItsRecord) {
  ASSERT_TRUE(LaunchSnapshot::save(png(100, 50), "a", 100, 50));

  EXPECT_FALSE(LaunchSnapshot::save("not a picture", "b", 7, 7));
  // This overload takes a function that writes the file; its false result must count as a failed
  // save, just like bytes without a PNG header.
  EXPECT_FALSE(LaunchSnapshot::save([](const std::filesystem::path&) { return false; }, "b", 7, 7));

  EXPECT_EQ(Defaults::getString("snapshotUid"), "a");
  EXPECT_EQ(Defaults::getDouble("snapshotW"), 100);
  auto picture = LaunchSnapshot::load("a");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->png, png(100, 50));
}

TEST_F(LaunchSnapshotTest, AFileThatCannotBeReplacedLeavesTheRecordAlone) {
  ASSERT_TRUE(LaunchSnapshot::save(png(100, 50), "a", 100, 50));
  // A folder in the file's place makes the final rename fail.
  std::filesystem::remove(LaunchSnapshot::file());
  std::filesystem::create_directories(LaunchSnapshot::file() / "x");

  // The bytes are valid, so the failure comes at the last step. The record must be written only
  // after the rename, or it would name "b" without b's picture.
  EXPECT_FALSE(LaunchSnapshot::save(png(30, 30), "b", 30, 30));
  EXPECT_EQ(Defaults::getString("snapshotUid"), "a");
  EXPECT_EQ(Defaults::getDouble("snapshotH"), 50);
}

TEST_F(LaunchSnapshotTest, APictureWrittenByALibraryIsSavedLikeBytes) {
  bool saved = LaunchSnapshot::save(
      [](const std::filesystem::path& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        out << png(64, 32);
        return out.good();
      },
      "a", 64, 32);
  ASSERT_TRUE(saved);
  auto picture = LaunchSnapshot::load("a");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->png, png(64, 32));
  // Counts whatever is in the data folder, so a temporary file left behind would raise the number.
  int files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(Defaults::dataDir())) {
    ++files;
  }
  EXPECT_EQ(files, 2);  // the picture and the accounts folder, no temporary file
}

}  // namespace
}  // namespace tvn
