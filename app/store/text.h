// Text helpers of the store that count user-perceived characters (ICU grapheme clusters)
// and classify white space, all on UTF-8 text measured in bytes.
// They serve the excerpt, the first sentence and search snippets; nothing here localises.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tvn::text {

// The Unicode White_Space property, line breaks included.
bool isWhiteSpace(char32_t c);
// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(char32_t c);
// Horizontal white space: space separators and the tab, no line breaks.
bool isSpace(char32_t c);

// The first scalar of `s` (U+FFFD for a malformed sequence, 0 for empty text).
char32_t firstScalar(std::string_view s);

// `s` without white space (line breaks included) at either end.
std::string_view trimWhiteSpace(std::string_view s);
// `s` without horizontal white space at either end; line breaks stay.
std::string_view trimSpaces(std::string_view s);

// Byte offsets of the character boundaries of `s`, starting with 0, ending with the end of
// the last character counted; at most `limit` characters are walked.
std::vector<size_t> boundaries(std::string_view s, size_t limit = static_cast<size_t>(-1));

// Byte length of the first `count` characters of `s` (all of `s` when it is shorter).
size_t prefixBytes(std::string_view s, size_t count);
// Number of characters in `s`, counting at most to `limit`.
size_t count(std::string_view s, size_t limit = static_cast<size_t>(-1));

// The offset `count` characters before (after) the character boundary `at`, or the start
// (end) of the text when there are fewer.
size_t back(std::string_view s, size_t at, size_t count);
size_t forward(std::string_view s, size_t at, size_t count);

}  // namespace tvn::text
