// The text side of notes: the tag pattern and the tags of a text, paragraphs, thread names,
// the normal form a typed note is stored in and the plain text a note is copied as. All
// through ICU, so that "white space", "character" and lower-casing mean the Unicode notions.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/diag.h"
#include "log/notes_log.h"

namespace tvn {
namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

const icu::RegexPattern& compiled(const char* source) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where;
  auto* pattern = icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), where, status);
  if (U_FAILURE(status) || !pattern) {
    // The patterns are constants of this file; a failure is a build fault, not a user's.
    diag(std::string("regex: cannot compile ") + source + ": " + u_errorName(status));
    std::abort();
  }
  return *pattern;
}

// Replaces every match of the pattern by the replacement ("$1" names group 1).
icu::UnicodeString replaced(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
                            const icu::UnicodeString& with) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(text, status));
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = m->replaceAll(with, status);
  return U_FAILURE(status) ? text : out;
}

bool isSpaceOrBreak(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

// Trims from both ends the code points that `drop` names.
template <typename Drop>
icu::UnicodeString trimmed(const icu::UnicodeString& text, Drop drop) {
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && drop(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start) {
    int32_t before = text.moveIndex32(end, -1);
    if (!drop(text.char32At(before))) break;
    end = before;
  }
  return icu::UnicodeString(text, start, end - start);
}

// The first `limit` user-perceived characters (extended grapheme clusters).
icu::UnicodeString firstCharacters(const icu::UnicodeString& text, int32_t limit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> chars(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return text;
  chars->setText(text);
  int32_t at = chars->first();
  for (int32_t n = 0; n < limit && at != icu::BreakIterator::DONE; ++n) at = chars->next();
  if (at == icu::BreakIterator::DONE) return text;
  return icu::UnicodeString(text, 0, at);
}

}  // namespace

const icu::RegexPattern& NotesLog::tagRe() {
  // No word boundary before the "#": "a#b" carries the tag b.
  static const icu::RegexPattern& pattern =
      compiled("#([^\\s#，。！？、；：,.!?;:（）()【】「」“”\"'·…]+)#?");
  return pattern;
}

std::vector<std::string> NotesLog::noteTags(std::string_view text) {
  std::vector<std::string> keys;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString input = unicode(text);
  std::unique_ptr<icu::RegexMatcher> m(tagRe().matcher(input, status));
  if (U_FAILURE(status)) return keys;
  while (m->find(status) && U_SUCCESS(status)) {
    icu::UnicodeString tag = m->group(1, status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      continue;
    }
    std::string key = utf8(tag.toLower(icu::Locale::getRoot()));
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<std::string> NotesLog::noteParagraphs(std::string_view text) {
  static const icu::RegexPattern& paragraphBreak = compiled("\\n[ \\t]*\\n+");
  const icu::UnicodeString marked =
      replaced(paragraphBreak, unicode(text), icu::UnicodeString(static_cast<UChar>(0)));
  // Every U+0000 splits, also one that was in the text already.
  std::vector<std::string> pieces;
  int32_t start = 0;
  for (int32_t i = 0; i <= marked.length(); ++i) {
    if (i == marked.length() || marked.charAt(i) == 0) {
      pieces.push_back(utf8(icu::UnicodeString(marked, start, i - start)));
      start = i + 1;
    }
  }
  return pieces;
}

std::string NotesLog::matterName(std::string_view body) {
  const icu::UnicodeString text = unicode(body);
  const int32_t lineEnd = text.indexOf(static_cast<UChar>('\n'));
  const icu::UnicodeString first = lineEnd < 0 ? text : icu::UnicodeString(text, 0, lineEnd);
  return utf8(
      trimmed(first, [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }));
}

std::string NotesLog::normalised(std::string_view text) {
  static const icu::RegexPattern& manyBreaks = compiled("\\n{3,}");
  icu::UnicodeString s = unicode(text);
  s.findAndReplace(u"\r\n", u"\n");
  s.findAndReplace(u"\r", u"\n");
  s = replaced(manyBreaks, s, u"\n\n");
  s = trimmed(s, isSpaceOrBreak);
  return utf8(firstCharacters(s, kMaxNoteLength));
}

std::string NotesLog::plainText(std::string_view body) {
  static const icu::RegexPattern& spaces = compiled(" {2,}");
  icu::UnicodeString s = replaced(tagRe(), unicode(body), u"$1");
  s = replaced(spaces, s, u" ");
  return utf8(trimmed(s, isSpaceOrBreak));
}

std::string NotesLog::trimmedText(std::string_view text) {
  return utf8(trimmed(unicode(text), isSpaceOrBreak));
}

std::int64_t NotesLog::wordCount(std::string_view text) {
  const icu::UnicodeString s = unicode(text);
  std::int64_t words = 0;
  bool inWord = false;
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
    const bool space = isSpaceOrBreak(s.char32At(i));
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

}  // namespace tvn
