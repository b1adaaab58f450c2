// Choosing the log's font files by name, and the Chinese punctuation of a text.
#include "log/log_font_files.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>

namespace tvn {
namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The whole user-perceived character is compared, so a mark followed by a combining accent equals
// none of these and is left out.
bool isPunct(const icu::UnicodeString& character) {
  static const icu::UnicodeString marks[] = {u"\u201C", u"\u201D", u"\u2026", u"\u2014"};
  return std::find(std::begin(marks), std::end(marks), character) != std::end(marks);
}

}  // namespace

std::optional<LogFontFiles> LogFontFiles::find(const std::filesystem::path& assets) {
  std::error_code error;
  std::filesystem::directory_iterator listing(assets, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& entry : listing) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".woff2") names.push_back(name);
  }
  // A directory lists its files in no set order; sorting makes the choice of the Latin file and
  // the order of the others the same on every run.
  std::sort(names.begin(), names.end());
  LogFontFiles files;
  std::vector<std::filesystem::path> latin;
  for (const auto& name : names) {
    if (name.starts_with("literata-latin-wght")) latin.push_back(assets / name);
    if (name.starts_with("literata-latin-ext")) files.latinExt.push_back(assets / name);
    if (name.starts_with("noto-serif-sc-")) files.cjk.push_back(assets / name);
  }
  // The extended Latin files may be absent, but without either of the other two faces there is no
  // usable set.
  if (latin.empty() || files.cjk.empty()) return std::nullopt;
  files.latin = latin.front();
  return files;
}

bool LogFontFiles::hasHan(std::string_view text) {
  const icu::UnicodeString s = unicode(text);
  // Steps by code point, so an ideograph stored as a surrogate pair, such as U+20000, is tested
  // once and moves the index by two.
  for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
    if (u_hasBinaryProperty(s.char32At(i), UCHAR_IDEOGRAPHIC)) return true;
  return false;
}

std::vector<std::pair<std::int32_t, std::int32_t>> LogFontFiles::punctRanges(
    std::string_view text) {
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  if (!hasHan(text)) return ranges;
  const icu::UnicodeString s = unicode(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return ranges;
  characters->setText(s);
  // The iterator counts UTF-16 units but the result counts code points, so a second position runs
  // alongside and moves past every character, matched or not. In "😀中“" the quote starts at unit 3
  // but at code point 2, which gives [2, 3).
  int32_t codePoints = 0;
  for (int32_t start = characters->first(), end = characters->next();
       end != icu::BreakIterator::DONE; start = end, end = characters->next()) {
    const int32_t length = s.countChar32(start, end - start);
    if (isPunct(icu::UnicodeString(s, start, end - start)))
      ranges.emplace_back(codePoints, codePoints + length);
    codePoints += length;
  }
  return ranges;
}

}  // namespace tvn
