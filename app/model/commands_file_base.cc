// The base name of a file made from a draft's title: export, the page's own saves and
// dragged-out drafts all name files with it, so a title can never reach outside the folder
// the user picked or carry characters other systems refuse in file names.
#include <glib.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {
namespace {

constexpr int32_t kMaxCharacters = 80;

bool replaced(UChar32 c) {
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '?':
    case '*':
    case '"':
    case '<':
    case '>':
    case '|':
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

// Tab and the space separators; line breaks are spaces by the time this is asked.
bool trimmed(UChar32 c) {
  return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

std::string Commands::fileBase(std::string_view title, std::string_view fallback) {
  gchar* valid = g_utf8_make_valid(title.data(), static_cast<gssize>(title.size()));
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(valid);
  g_free(valid);

  icu::UnicodeString text;
  for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
    UChar32 c = source.char32At(i);
    text.append(replaced(c) ? UChar32(' ') : c);
  }
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && trimmed(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start && trimmed(text.char32At(text.moveIndex32(end, -1))))
    end = text.moveIndex32(end, -1);
  text = icu::UnicodeString(text, start, end - start);

  if (text.isEmpty()) {
    if (!fallback.empty()) return fileBase(fallback, "");
    return t("editor.new");
  }

  // The cut counts what a reader sees as one character, so an emoji or a letter with its
  // accents is never split; a space the cut leaves at the end stays.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status)) {
    characters->setText(text);
    int32_t cut = characters->first();
    for (int32_t n = 0; n < kMaxCharacters && cut != icu::BreakIterator::DONE; ++n)
      cut = characters->next();
    if (cut != icu::BreakIterator::DONE) text.truncate(cut);
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace tvn
