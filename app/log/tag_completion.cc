// The tag in front of the caret and the labels offered for it.
#include "log/tag_completion.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tvn::TagCompletion {
namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string lowered(std::string_view text) {
  std::string out;
  // The root locale keeps lower-casing independent of the interface language, as noteTags does for
  // its keys.
  unicode(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

bool stops(UChar32 c) {
  static const icu::UnicodeString marks(u"，。！？、；：,.!?;:（）()");
  return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || marks.indexOf(c) >= 0;
}

}  // namespace

std::optional<std::string> typed(std::string_view beforeCaret) {
  const icu::UnicodeString s = unicode(beforeCaret);
  // Walks back by code points, so a surrogate pair is never split. For "a #wo" it passes "o" and
  // "w", meets the "#" with `at` just behind it and returns "wo"; for "#a b" the space ends the
  // walk first and nothing is returned.
  for (int32_t at = s.length(); at > 0;) {
    const int32_t before = s.moveIndex32(at, -1);
    const UChar32 c = s.char32At(before);
    if (c == '#') {
      std::string tag;
      icu::UnicodeString(s, at).toUTF8String(tag);
      return tag;
    }
    if (stops(c)) return std::nullopt;
    at = before;
  }
  return std::nullopt;
}

std::vector<std::string> offers(const std::vector<std::string>& labels, std::string_view typed) {
  const std::string prefix = lowered(typed);
  std::vector<std::string> out;
  for (const auto& label : labels) {
    const std::string key = lowered(label);
    // An empty prefix, right after the "#", lets through every label that is not empty itself. For
    // "wo", the label "Work" is offered and "Wo" is not, as it would add nothing.
    if (key.starts_with(prefix) && key != prefix) out.push_back(label);
  }
  return out;
}

}  // namespace tvn::TagCompletion
