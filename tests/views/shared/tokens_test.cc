/*
 * Compares colours with literal components for the light and dark appearance, ties the rule
 * colours to the ink, and fixes the form of the CSS text. Passing false asks for the light value,
 * true for the dark one.
 */
#include "views/shared/tokens.h"

#include <gtest/gtest.h>

namespace tvn {
namespace {

TEST(Tokens, EachAppearanceGetsItsOwnValue) {
  struct Case {
    const char* name;
    const Tone& tone;
    Rgba light;
    Rgba dark;
  };
  const Case cases[] = {
      {"paper", Tok::paper, {1, 1, 1, 1}, {0.0787, 0.0722, 0.0617, 1}},
      {"paper4", Tok::paper4, {0.9061, 0.902, 0.8908, 1}, {0.189, 0.1779, 0.1601, 1}},
      {"ink3", Tok::ink3, {0.4257, 0.4221, 0.4123, 1}, {0.5333, 0.5248, 0.5076, 1}},
      {"pencilHi", Tok::pencilHi, {0.3283, 0.8455, 0.9587, 1}, {0.5168, 0.9123, 1, 1}},
      {"pencilInk", Tok::pencilInk, {0, 0.4165, 0.6658, 1}, {0.4439, 0.7886, 0.982, 1}},
      {"danger", Tok::danger, {0.7565, 0.2372, 0.2123, 1}, {0.9295, 0.4597, 0.4161, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.tone.in(false), c.light) << c.name;
    EXPECT_EQ(c.tone.in(true), c.dark) << c.name;
  }
}

TEST(Tokens, RulesAreTheInkAtALowerOpacity) {
  for (bool dark : {false, true}) {
    for (auto [rule, alpha] : {std::pair{&Tok::rule, 0.1}, std::pair{&Tok::ruleStrong, 0.16}}) {
      // Only the opacity is replaced, so a rule whose red, green or blue differs from the ink
      // fails here.
      Rgba expected = Tok::ink.in(dark);
      expected.alpha = alpha;
      EXPECT_EQ(rule->in(dark), expected) << (dark ? "dark " : "light ") << alpha;
    }
  }
}

TEST(Tokens, CssTextKeepsTheExactComponents) {
  // Colour parts are written as percentages with two decimals, 0.0787 becoming 7.87%, while the
  // opacity stays a plain fraction.
  EXPECT_EQ(Tok::paper.in(true).css(), "rgba(7.87%, 7.22%, 6.17%, 1)");
  EXPECT_EQ(Tok::paper.in(false).css(), "rgba(100.00%, 100.00%, 100.00%, 1)");
  EXPECT_EQ(Tok::ruleStrong.in(false).css(), "rgba(9.78%, 9.49%, 8.72%, 0.16)");
}

}  // namespace
}  // namespace tvn
