/*
 * Cuts the collected text at the marker, then takes the first line behind it apart at its first
 * bar. Trimming works on whole UTF-8 code points, with one set of characters for use inside a line
 * and a wider one that includes line breaks. The helpers pass views into the caller's text; the
 * result holds its own copies.
 */
#include "suggestion.h"

#include <algorithm>
#include <vector>

#include <glib.h>

namespace tvn {
namespace {

constexpr std::string_view kMarker = "\u27E6why\u27E7";

bool isBlank(gunichar c) {
  return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isBlankOrBreak(gunichar c) {
  return isBlank(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Trims code points matching `drop` from both ends of UTF-8 text.
std::string_view trim(std::string_view text, bool (*drop)(gunichar)) {
  while (!text.empty()) {
    const gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
    // GLib returns 0xFFFFFFFF for an invalid sequence and 0xFFFFFFFE for an incomplete one;
    // neither is a character to drop, so trimming stops there.
    if (c >= 0xFFFFFFFE || !drop(c)) break;
    text.remove_prefix(static_cast<size_t>(g_utf8_next_char(text.data()) - text.data()));
  }
  while (!text.empty()) {
    const char* last = g_utf8_find_prev_char(text.data(), text.data() + text.size());
    if (!last) break;
    // The length in bytes of the last code point, 3 for U+3000, so that it is removed whole.
    const auto tail = static_cast<gssize>(text.data() + text.size() - last);
    const gunichar c = g_utf8_get_char_validated(last, tail);
    if (c >= 0xFFFFFFFE || !drop(c)) break;
    text.remove_suffix(static_cast<size_t>(tail));
  }
  return text;
}

std::string_view firstLine(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) return text.substr(start, end - start);
    start = end + 1;
  }
  return {};
}

bool isBasis(std::string_view candidate) {
  return !candidate.empty() && std::all_of(candidate.begin(), candidate.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || c == '-';
  });
}

}  // namespace

Suggestion Suggestion::split(std::string_view collected) {
  Suggestion out;
  const size_t marker = collected.find(kMarker);
  if (marker == std::string_view::npos) {
    out.text = trim(collected, isBlankOrBreak);
    return out;
  }
  // Trimming breaks first lets the explanation start on the line after the marker.
  const std::string_view line =
      firstLine(trim(collected.substr(marker + kMarker.size()), isBlankOrBreak));
  if (const size_t bar = line.find('|'); bar != std::string_view::npos) {
    const std::string_view candidate = trim(line.substr(0, bar), isBlank);
    out.why = trim(line.substr(bar + 1), isBlank);
    // "clarity | Shorter." gives the basis "clarity" and the why "Shorter."; with "Clarity" the
    // capital fails isBasis, so the basis stays empty and the why is kept.
    if (isBasis(candidate)) out.basis = candidate;
  } else {
    out.why = line;
  }
  out.text = trim(collected.substr(0, marker), isBlankOrBreak);
  return out;
}

}  // namespace tvn
