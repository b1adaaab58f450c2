// Choosing the log's font files by name, and the marks of Chinese text that take the
// Chinese face.
#include <gtest/gtest.h>

#include <fstream>

#include "../common/temp_home.h"
#include "log/log_font_files.h"

namespace tvn {
namespace {

using Ranges = std::vector<std::pair<std::int32_t, std::int32_t>>;

class FontFiles : public ::testing::Test {
 protected:
  void files(std::initializer_list<const char*> names) {
    for (const char* name : names) std::ofstream(home.root() / name) << "x";
  }
  testing::TempHome home;
};

TEST_F(FontFiles, PicksTheFamiliesByPrefixAndExactExtension) {
  files({"literata-latin-wght-normal.woff2", "literata-latin-wght-italic.woff2",
         "literata-latin-ext-wght-normal.woff2", "noto-serif-sc-2-wght-normal.woff2",
         "noto-serif-sc-10-wght-normal.woff2", "noto-serif-sc-1.woff", "noto-serif-sc-3.WOFF2",
         "noto-serif-sc-4.ttf", "literata-latin-ext.woff"});
  auto found = LogFontFiles::find(home.root());
  ASSERT_TRUE(found);
  // The name that sorts first is the primary face, here the italic one.
  EXPECT_EQ(found->latin, home.root() / "literata-latin-wght-italic.woff2");
  EXPECT_EQ(found->latinExt, std::vector<std::filesystem::path>{
                                 home.root() / "literata-latin-ext-wght-normal.woff2"});
  EXPECT_EQ(found->cjk, (std::vector<std::filesystem::path>{
                            home.root() / "noto-serif-sc-10-wght-normal.woff2",
                            home.root() / "noto-serif-sc-2-wght-normal.woff2"}));
}

TEST_F(FontFiles, NeedsTheLatinAndTheChineseFace) {
  EXPECT_FALSE(LogFontFiles::find(home.root() / "missing"));
  files({"literata-latin-wght-normal.woff2", "noto-serif-sc-1.woff"});
  EXPECT_FALSE(LogFontFiles::find(home.root()));
  files({"noto-serif-sc-1.woff2"});
  auto found = LogFontFiles::find(home.root());
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->latinExt.empty());  // the extended subset is optional
}

TEST(ChinesePunctuation, OnlyInTextWithAnIdeograph) {
  struct Case {
    std::string text;
    Ranges ranges;
  };
  const std::vector<Case> cases = {
      {"\u201cquoted\u201d and so\u2026", {}},
      {"\u6211\u201cab\u201d\u2026\u2014", {{1, 2}, {4, 5}, {5, 6}, {6, 7}}},
      {"\u6211 - \u2013 \"x\" \u2018y\u2019", {}},
      {"\u201c\u0301\u6211", {}},  // a mark with an accent is another character
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LogFontFiles::punctRanges(c.text), c.ranges) << c.text;
  EXPECT_TRUE(LogFontFiles::hasHan("a\u3007"));  // ideographic number zero
  EXPECT_TRUE(LogFontFiles::hasHan("\U00020000"));
  EXPECT_FALSE(LogFontFiles::hasHan("\u3042\u30a2\ud55c"));  // kana and hangul are not
}

}  // namespace
}  // namespace tvn
