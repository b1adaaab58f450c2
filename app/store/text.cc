#include "store/text.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace tvn::text {
namespace {

// In plain ASCII without a CR LF pair every byte is one character; most drafts are such
// text, so the walks below skip ICU for it.
bool simpleAscii(std::string_view s, size_t from, size_t to) {
  to = std::min(to, s.size());
  for (size_t i = from; i < to; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) return false;
    if (c == '\n' && i > from && s[i - 1] == '\r') return false;
  }
  return true;
}

struct BreakCloser {
  void operator()(UBreakIterator* bi) const { ubrk_close(bi); }
};

// One character-break iterator per thread, pointed at the text of each walk.
class Walk {
 public:
  explicit Walk(std::string_view s) {
    static thread_local std::unique_ptr<UBreakIterator, BreakCloser> shared;
    UErrorCode status = U_ZERO_ERROR;
    if (!shared) shared.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    bi_ = shared.get();
    status = U_ZERO_ERROR;
    utext_openUTF8(&ut_, s.data(), static_cast<int64_t>(s.size()), &status);
    if (bi_ && U_SUCCESS(status)) ubrk_setUText(bi_, &ut_, &status);
    ok_ = bi_ && U_SUCCESS(status);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() { utext_close(&ut_); }

  bool ok() const { return ok_; }
  // Next boundary after `at`, or -1 at the end.
  int32_t following(size_t at) { return ubrk_following(bi_, static_cast<int32_t>(at)); }
  int32_t preceding(size_t at) { return ubrk_preceding(bi_, static_cast<int32_t>(at)); }

 private:
  UBreakIterator* bi_ = nullptr;
  UText ut_ = UTEXT_INITIALIZER;
  bool ok_ = false;
};

}  // namespace

bool isWhiteSpace(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpace(char32_t c) {
  return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

char32_t firstScalar(std::string_view s) {
  if (s.empty()) return 0;
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s.data(), i, static_cast<int32_t>(std::min<size_t>(s.size(), 4)), c);
  return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

namespace {

template <class Pred>
std::string_view trimBy(std::string_view s, Pred keepOut) {
  // White space characters are single scalars that start a character of their own, except
  // when a combining mark follows; trimming by scalar matches trimming by character then.
  int32_t start = 0;
  const auto* p = s.data();
  auto len = static_cast<int32_t>(s.size());
  while (start < len) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(p, next, len, c);
    if (c < 0 || !keepOut(static_cast<char32_t>(c))) break;
    start = next;
  }
  int32_t end = len;
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(p, start, prev, c);
    if (c < 0 || !keepOut(static_cast<char32_t>(c))) break;
    end = prev;
  }
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace

std::string_view trimWhiteSpace(std::string_view s) {
  return trimBy(s, isWhiteSpace);
}
std::string_view trimSpaces(std::string_view s) {
  return trimBy(s, isSpace);
}

std::vector<size_t> boundaries(std::string_view s, size_t limit) {
  std::vector<size_t> out{0};
  if (s.empty() || limit == 0) return out;
  size_t walkTo = limit == static_cast<size_t>(-1) ? s.size() : limit + 1;
  if (simpleAscii(s, 0, walkTo)) {
    size_t n = std::min(limit, s.size());
    out.reserve(n + 1);
    for (size_t i = 1; i <= n; ++i) out.push_back(i);
    return out;
  }
  Walk walk(s);
  if (!walk.ok()) return out;
  size_t at = 0;
  while (out.size() <= limit) {
    int32_t next = walk.following(at);
    if (next == UBRK_DONE || static_cast<size_t>(next) <= at) break;
    at = static_cast<size_t>(next);
    out.push_back(at);
  }
  return out;
}

size_t prefixBytes(std::string_view s, size_t count) {
  if (count >= s.size()) {
    // Every character takes at least one byte, so there are at most size() of them.
    return s.size();
  }
  if (simpleAscii(s, 0, count + 1)) return count;
  return boundaries(s, count).back();
}

size_t count(std::string_view s, size_t limit) {
  return boundaries(s, limit).size() - 1;
}

size_t back(std::string_view s, size_t at, size_t count) {
  size_t target = count >= at ? 0 : at - count;
  // The byte before the target decides whether a boundary falls there.
  if (simpleAscii(s, target == 0 ? 0 : target - 1, at)) return target;
  Walk walk(s);
  if (!walk.ok()) return 0;
  for (size_t i = 0; i < count && at > 0; ++i) {
    int32_t prev = walk.preceding(at);
    if (prev == UBRK_DONE || prev < 0) return 0;
    at = static_cast<size_t>(prev);
  }
  return at;
}

size_t forward(std::string_view s, size_t at, size_t count) {
  if (simpleAscii(s, at, at + count + 1)) return std::min(s.size(), at + count);
  Walk walk(s);
  if (!walk.ok()) return s.size();
  for (size_t i = 0; i < count && at < s.size(); ++i) {
    int32_t next = walk.following(at);
    if (next == UBRK_DONE) return s.size();
    at = static_cast<size_t>(next);
  }
  return at;
}

}  // namespace tvn::text
