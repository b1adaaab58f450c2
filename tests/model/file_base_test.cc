#include <gtest/gtest.h>

#include <string>

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

class FileBase : public ::testing::Test {
 protected:
  void SetUp() override { L10n::use("en"); }
  void TearDown() override { L10n::reset(); }
};

TEST_F(FileBase, MakesASafeNameFromATitle) {
  struct Case {
    std::string title, fallback, expected;
  };
  const std::string untitled = t("editor.new");
  const std::string hundred(100, 'a');
  const Case cases[] = {
      {"Plans for May", "", "Plans for May"},
      // each reserved character is one space; runs are not merged
      {"Q1/Q2: review", "", "Q1 Q2  review"},
      {"a\\b?c*d\"e<f>g|h", "", "a b c d e f g h"},
      {"../../.bashrc", "", ".. .. .bashrc"},
      // line breaks of every kind become spaces; ends are trimmed, tabs and wide spaces too
      {"one\ntwo\r\nthree\u2028four", "", "one two  three four"},
      {"\t\u3000 Title \u00a0", "", "Title"},
      {hundred, "", std::string(80, 'a')},
      // the cut keeps a trailing space it leaves
      {std::string(79, 'b') + " c", "", std::string(79, 'b') + " "},
      // nothing left: the fallback, itself cleaned, else the untitled text
      {"/ / :", "Fallback: here", "Fallback  here"},
      {"/ / :", "", untitled},
      {"", "|||", untitled},
      {"", "", untitled},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Commands::fileBase(c.title, c.fallback), c.expected) << c.title;
  }
}

TEST_F(FileBase, CountsCharactersAsReadersSeeThem) {
  // 81 family emoji, each one character made of seven code points
  std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  std::string title;
  for (int i = 0; i < 81; ++i) title += family;
  std::string expected;
  for (int i = 0; i < 80; ++i) expected += family;
  EXPECT_EQ(Commands::fileBase(title, ""), expected);
  // an accent written as a combining mark stays with its letter at the cut
  std::string accented;
  for (int i = 0; i < 81; ++i) accented += "e\u0301";
  EXPECT_EQ(Commands::fileBase(accented, "").size(), 80 * std::string("e\u0301").size());
}

}  // namespace
}  // namespace tvn
