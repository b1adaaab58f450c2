#include "base/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tvn {
namespace {

// The length of the well-formed sequence at `at`, or 0 when it is ill-formed; `subpart` is
// then how many bytes one replacement character stands for (at least one).
size_t sequenceAt(std::string_view s, size_t at, size_t& subpart) {
  const auto byte = [&](size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(at);
  subpart = 1;
  if (lead < 0x80) return 1;
  size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) return 0;
    const std::uint8_t next = byte(at + i);
    const std::uint8_t from = i == 1 ? low : 0x80;
    const std::uint8_t to = i == 1 ? high : 0xBF;
    if (next < from || next > to) return 0;
    subpart = i + 1;
  }
  return length;
}

// The value of the "\\uXXXX" escape at `at`, or -1 when there is none.
int escapeAt(std::string_view s, size_t at) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  int value = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = s[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool isHighSurrogate(int value) {
  return value >= 0xD800 && value <= 0xDBFF;
}

bool isLowSurrogate(int value) {
  return value >= 0xDC00 && value <= 0xDFFF;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  size_t subpart = 0;
  for (size_t at = 0; at < text.size();) {
    // Most text is ASCII: eight bytes at a time while none has its high bit set.
    while (at + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, sizeof word);
      if (word & 0x8080808080808080ULL) break;
      at += 8;
    }
    if (at >= text.size()) break;
    const size_t length = sequenceAt(text, at, subpart);
    if (!length) return false;
    at += length;
  }
  return true;
}

std::string validUtf8(std::string text) {
  if (isValidUtf8(text)) return text;
  std::string out;
  out.reserve(text.size() + 8);
  size_t subpart = 0;
  for (size_t at = 0; at < text.size();) {
    if (const size_t length = sequenceAt(text, at, subpart)) {
      out.append(text, at, length);
      at += length;
    } else {
      out += "\xEF\xBF\xBD";
      at += subpart;
    }
  }
  return out;
}

std::string withLoneSurrogateEscapesReplaced(std::string text) {
  // Backslashes stand only inside strings in JSON, so escapes can be read pair by pair
  // without following where strings begin and end.
  size_t at = text.find('\\');
  if (at == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  out.append(text, 0, at);
  while (at < text.size()) {
    if (text[at] != '\\' || at + 1 >= text.size()) {
      out += text[at++];
      continue;
    }
    const int value = escapeAt(text, at);
    if (value < 0) {  // any other escape, "\\" among them, is copied whole
      out.append(text, at, 2);
      at += 2;
    } else if (isHighSurrogate(value) && isLowSurrogate(escapeAt(text, at + 6))) {
      out.append(text, at, 12);
      at += 12;
    } else if (isHighSurrogate(value) || isLowSurrogate(value)) {
      out += "\\uFFFD";
      at += 6;
    } else {
      out.append(text, at, 6);
      at += 6;
    }
  }
  return out;
}

}  // namespace tvn
