#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tvn {
namespace {

// Each ill-formed stretch becomes one U+FFFD per maximal subpart; well-formed text, NUL
// characters included, passes unchanged.
TEST(Utf8, IllFormedSequencesAreReplacedAndWellFormedTextIsKept) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"Title \xFF\xFE", "Title " + r + r},  // bytes that start nothing
      {"x\x80y", "x" + r + "y"},             // a lone continuation
      {"\xC3", r},                           // cut short at the end
      {"\xE6\x97z", r + "z"},                // cut short inside: one for both
      {"\xC0\xAF", r + r},                   // an overlong slash
      {"\xE0\x80\xAF", r + r + r},           // overlong in three bytes
      {"\xED\xA0\x80", r + r + r},           // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},   // past U+10FFFF
      {"\xF0\x9F\x98", r},                   // an emoji without its last byte
      {"#t\xFF"
       "ag",
       "#t" + r + "ag"},
      // Past eight ASCII bytes, where the text is read a word at a time.
      {"Sixteen ascii by\xC3\xA9tes", "Sixteen ascii by\xC3\xA9tes"},
      {"Sixteen ascii by\xFFtes and more", "Sixteen ascii by" + r + "tes and more"},
      {"eight ok\xE6\x97", "eight ok" + r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(validUtf8(c.in), c.out);
    EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
    EXPECT_TRUE(isValidUtf8(c.out));
  }
}

// A lone surrogate's escape becomes U+FFFD's, so one mangled character does not cost the
// parse of a whole reply; pairs, other escapes and an escaped backslash before "u" are kept.
TEST(Utf8, LoneSurrogateEscapesInJsonAreReplaced) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {R"({"a":"plain"})", R"({"a":"plain"})"},
      {R"({"a":"x\ud800y"})", R"({"a":"x\uFFFDy"})"},          // high alone
      {R"({"a":"\uDC00"})", R"({"a":"\uFFFD"})"},              // low alone
      {R"({"a":"\ud83d\ude00"})", R"({"a":"\ud83d\ude00"})"},  // a pair
      {R"({"a":"\ud83d\ud83d\ude00"})", R"({"a":"\uFFFD\ud83d\ude00"})"},
      {R"({"a":"\\ud800"})", R"({"a":"\\ud800"})"},  // a backslash, then text
      {R"({"a":"\u00e9\n\"\ud800"})", R"({"a":"\u00e9\n\"\uFFFD"})"},
      {R"({"a":"\ud800)", R"({"a":"\uFFFD)"},  // cut short: left to the parser
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(withLoneSurrogateEscapesReplaced(c.in), c.out);
  }
}

}  // namespace
}  // namespace tvn
