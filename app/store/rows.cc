#include "store/rows.h"

#include <vector>

#include "store/text.h"

namespace tvn {
namespace {

constexpr size_t kSentenceChars = 40;

bool endsSentence(std::string_view ch) {
  return ch == "\u3002" || ch == "\uFF01" || ch == "\uFF1F" || ch == "!" || ch == "?";
}

}  // namespace

std::string DocRow::firstSentence() const {
  std::string_view t = text::trimWhiteSpace(excerpt);
  if (t.empty()) return {};
  std::vector<size_t> b = text::boundaries(t);
  size_t chars = b.size() - 1;
  size_t end = chars;  // in characters; the whole text unless a sentence ends earlier
  for (size_t k = 0; k < chars; ++k) {
    std::string_view ch = t.substr(b[k], b[k + 1] - b[k]);
    // A full stop inside "1.2" or "e.g." ends nothing: only one followed by white space.
    if (endsSentence(ch) ||
        (ch == "." &&
         (k + 1 == chars || text::isWhiteSpace(text::firstScalar(t.substr(b[k + 1])))))) {
      end = k + 1;
      break;
    }
  }
  if (end <= kSentenceChars) return std::string(t.substr(0, b[end]));
  std::string cut(text::trimSpaces(t.substr(0, b[kSentenceChars])));
  cut += "\u2026";
  return cut;
}

std::string DocRow::displayTitle(std::string_view untitled) const {
  if (!title.empty()) return title;
  std::string sentence = firstSentence();
  if (!sentence.empty()) return sentence;
  return std::string(untitled);
}

}  // namespace tvn
