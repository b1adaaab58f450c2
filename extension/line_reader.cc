#include "line_reader.h"

namespace tvn {

LineReader::Status LineReader::feed(std::string_view bytes, const Take& take) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' && afterCR_) {
      afterCR_ = false;
      continue;
    }
    afterCR_ = c == '\r';
    if (c == '\n' || c == '\r') {
      const bool more = take(line_);
      line_.clear();
      if (!more) return Status::Stopped;
      continue;
    }
    // Copy the run up to the next line ending at once rather than byte by byte.
    size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = bytes.size();
    line_.append(bytes.substr(i, end - i));
    if (line_.size() > maxLine_) return Status::TooLong;
    i = end - 1;
  }
  return Status::More;
}

LineReader::Status LineReader::finish(const Take& take) {
  if (line_.empty()) return Status::More;
  const bool more = take(line_);
  line_.clear();
  return more ? Status::More : Status::Stopped;
}

}  // namespace tvn
