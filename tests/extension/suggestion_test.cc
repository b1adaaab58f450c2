// Splitting a streamed suggestion into its text, reason and basis.
#include "suggestion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tvn {
namespace {

// `expected` lists text, reason, basis, while the stream puts the basis before the reason: "T",
// the marker, then "a|b|c" gives text "T", reason "b|c" and basis "a".
struct SplitCase {
  const char* what;
  std::string collected;
  Suggestion expected;
};

// The full form is text, marker, basis, bar, reason. A basis that doesn't fit, such as "Basis
// Word", comes back empty while its reason "Because" is kept; without a bar the first non-empty
// line is all reason.
TEST(SuggestionTest, SplitsAtTheFirstMarker) {
  // Kept apart so that the cases can place it anywhere, even twice; the brackets are U+27E6 and
  // U+27E7, not ASCII ones.
  const std::string marker = "\u27E6why\u27E7";
  const std::vector<SplitCase> cases = {
      {"basis and reason",
       "Hello world " + marker + " grammar | Fixed the verb",
       {"Hello world", "Fixed the verb", "grammar"}},
      {"a basis that fails the pattern", "T" + marker + "Basis Word|Because", {"T", "Because", ""}},
      {"only the first bar splits", "T" + marker + "a|b|c", {"T", "b|c", "a"}},
      {"a hyphenated basis",
       "T" + marker + "word-choice | Shorter",
       {"T", "Shorter", "word-choice"}},
      {"an empty basis", "T" + marker + " | Shorter", {"T", "Shorter", ""}},
      {"no bar", "T" + marker + "  Style only  ", {"T", "Style only", ""}},
      {"the first non-empty line",
       "T" + marker + "\n\nStyle only\nsecond line",
       {"T", "Style only", ""}},
      {"a second marker stays in the reason",
       "T" + marker + "clarity | One " + marker + " two",
       {"T", "One " + marker + " two", "clarity"}},
      {"nothing behind the marker", "T " + marker, {"T", "", ""}},
      {"only blank lines behind it", "T" + marker + "\n \n", {"T", "", ""}},
      {"no marker", "  \n Just text \t\n", {"Just text", "", ""}},
      {"the text is trimmed of line breaks",
       "\nLine one\nline two\n" + marker + "x | y",
       {"Line one\nline two", "y", "x"}},
      {"no-break spaces are white space",
       "\u00A0T\u00A0" + marker + "\u00A0a\u00A0|\u00A0b\u00A0",
       {"T", "b", "a"}},
      {"empty", "", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Suggestion::split(c.collected), c.expected);
  }
}

}  // namespace
}  // namespace tvn
