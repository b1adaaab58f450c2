// Derived texts of a draft, the excerpt, and uids.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "store/rows.h"
#include "store/store.h"
#include "store/text.h"

namespace tvn {
namespace {

// Checks the texts derived from a draft (first sentence, display title, excerpt), the making of
// uids and the helpers that walk and trim text. None of it opens a database; this helper builds a
// row with just a title and an excerpt. What ties the tests together is that lengths count
// characters as a reader sees them, so an accented letter or a joined emoji is one, however many
// bytes it takes.
DocRow withExcerpt(std::string excerpt, std::string title = "") {
  DocRow row;
  row.title = std::move(title);
  row.excerpt = std::move(excerpt);
  return row;
}

TEST(FirstSentenceTest, EndsAtTheFirstSentenceMark) {
  const std::string letters60(60, 'a');
  // Exactly 40 characters with its full stop, which is the longest sentence kept whole. The next
  // one is a character longer, so it is cut after 40 and gets an ellipsis.
  const std::string s40 = std::string(39, 'b') + ".";
  const std::string s41 = std::string(40, 'c') + ".";
  struct Case {
    std::string excerpt, sentence;
  };
  // A dot ends the sentence only before white space or at the end of the text, so "1.2" and
  // "e.g.no" run on. The ideographic full stop needs no space after it.
  const Case cases[] = {
      {"Version 1.2 is out. Next week more.", "Version 1.2 is out."},
      {"\u4F60\u597D\u3002\u4E16\u754C", "\u4F60\u597D\u3002"},
      {"Wow! Great", "Wow!"},
      {"Really? Yes", "Really?"},
      {"Ends with a dot.", "Ends with a dot."},
      {"Dot then tab.\tMore", "Dot then tab."},
      {"e.g.no space here", "e.g.no space here"},
      {"  \n padded.  \n", "padded."},
      {"", ""},
      {" \n\t ", ""},
      {letters60, std::string(40, 'a') + "\u2026"},
      {s40 + " rest", s40},
      {s41 + " rest", std::string(40, 'c') + "\u2026"},
      // The cut is trimmed of spaces before the ellipsis.
      {std::string(39, 'd') + " and more words here without end", std::string(39, 'd') + "\u2026"},
      // Forty characters, not forty bytes: each of these is one character of several bytes.
      {std::string(20, 'x') + "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
                              "e\u0301e\u0301e\u0301e\u0301e\u0301\U0001F600\U0001F600\U0001F600"
                              "\U0001F600\U0001F600 tail",
       std::string(20, 'x') + "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
                              "e\u0301e\u0301e\u0301e\u0301e\u0301\U0001F600\U0001F600\U0001F600"
                              "\U0001F600\U0001F600\u2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withExcerpt(c.excerpt).firstSentence(), c.sentence) << c.excerpt;
  }
}

TEST(DisplayTitleTest, PrefersTitleThenSentenceThenUntitled) {
  EXPECT_EQ(withExcerpt("", "").displayTitle("New draft"), "New draft");
  // Only an empty title falls back to the sentence; one made of spaces is shown as it is.
  EXPECT_EQ(withExcerpt("Body. More", "  ").displayTitle("New draft"), "  ");
  EXPECT_EQ(withExcerpt("Body. More", "").displayTitle("New draft"), "Body.");
  EXPECT_EQ(withExcerpt("Body. More", "Title").displayTitle("New draft"), "Title");
}

TEST(ExcerptTest, CollapsesLineBreaksAndKeeps180Characters) {
  struct Case {
    std::string plain, excerpt;
  };
  // A run of line breaks becomes one space, and breaks at either end disappear, while spaces and
  // tabs within a line stay. In the last case that one space is the 180th character, so nothing of
  // "abc" fits.
  const Case cases[] = {
      {"one\ntwo\r\nthree\rfour", "one two three four"},
      {"\n\n a \t b \n\n\nc\n", " a \t b  c"},
      {"a\u2028b\u2029c\u0085d\x0B"
       "e\x0C"
       "f",
       "a b c d e f"},
      {"", ""},
      {"\n\r\n", ""},
      {std::string(200, 'z'), std::string(180, 'z')},
      {std::string(179, 'z') + "\n\nabc", std::string(179, 'z') + " "},
  };
  for (const auto& c : cases) EXPECT_EQ(Store::excerpt(c.plain), c.excerpt) << c.plain;
}

TEST(ExcerptTest, CountsCombiningMarksAndEmojiAsOneCharacter) {
  // 'e' + combining acute, a family emoji joined by ZWJ, a flag: one character each.
  const std::string e = "e\u0301";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string flag = "\U0001F1EB\U0001F1F7";
  std::string unit = e + family + flag;  // three characters
  std::string plain;
  for (int i = 0; i < 70; ++i) plain += unit;  // 210 characters
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += unit;  // 180 characters
  EXPECT_EQ(Store::excerpt(plain), expected);
  EXPECT_EQ(text::count(Store::excerpt(plain)), 180u);

  // The 180th character keeps its combining mark even when the mark is the 181st scalar.
  std::string latin = std::string(179, 'a') + "e\u0301\u0302" + "zz";
  // The result has 180 characters but 182 code points, as both marks belong to the last "e";
  // cutting by code points would strip them.
  EXPECT_EQ(Store::excerpt(latin), std::string(179, 'a') + "e\u0301\u0302");
}

TEST(ExcerptTest, LongTextWithManyLinesStopsAtTheLimit) {
  std::string plain;
  for (int i = 0; i < 500; ++i) plain += "line " + std::to_string(i) + "\n";
  std::string excerpt = Store::excerpt(plain);
  // The text is plain ASCII, so bytes and characters are the same number here.
  EXPECT_EQ(excerpt.size(), 180u);
  EXPECT_EQ(excerpt.substr(0, 14), "line 0 line 1 ");
}

TEST(NewUidTest, TwelveCharactersFromTheUnambiguousAlphabet) {
  const std::string alphabet = "23456789abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";
  ASSERT_EQ(alphabet.size(), 56u);
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 5000; ++i) {
    std::string uid = Store::newUid();
    ASSERT_EQ(uid.size(), 12u);
    for (char c : uid) {
      ASSERT_NE(alphabet.find(c), std::string::npos) << uid;
      used.insert(c);
    }
    seen.insert(uid);
  }
  // There are 56 to the power of 12 possible uids, so a repeat among 5,000 would point to poor
  // randomness, not bad luck.
  EXPECT_EQ(seen.size(), 5000u);
  // 60,000 draws reach every one of the 56 characters, so none is left out by bias.
  EXPECT_EQ(used.size(), 56u);
}

TEST(TextTest, WalksCharactersBothWays) {
  const std::string s = "ab\u00E9e\u0301\r\ncd";  // a b é é CRLF c d : 7 characters
  EXPECT_EQ(text::count(s), 7u);
  EXPECT_EQ(text::prefixBytes(s, 4), 2u + 2u + 3u);
  // Positions are byte offsets, while steps are characters. The string has 11 bytes, and three
  // characters back from the end is byte 7, since the line break pair is one character of two
  // bytes.
  EXPECT_EQ(text::back(s, s.size(), 3), s.size() - 4);  // back over d, c and CRLF
  EXPECT_EQ(text::forward(s, 0, 5), s.size() - 2);
  // Asking for more characters than there are stops at the start or the end of the string.
  EXPECT_EQ(text::back(s, 2, 10), 0u);
  EXPECT_EQ(text::forward(s, 2, 100), s.size());
  // The wider trim also removes the ideographic space, the no-break space and line breaks; the
  // narrower one takes spaces and tabs and leaves the line break.
  EXPECT_EQ(text::trimWhiteSpace("\u3000 x \u00A0\n"), "x");
  EXPECT_EQ(text::trimSpaces("\t x \n"), "x \n");
}

}  // namespace
}  // namespace tvn
