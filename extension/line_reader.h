// Cuts a byte stream into lines as it arrives. A line ends at LF, CR or CR LF (a CR at
// the end of one piece and an LF at the start of the next are one ending). A line longer
// than the limit stops the reading: nothing useful to the host is ever that long, and the
// limit keeps a misbehaving service from filling the memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tvn {

class LineReader {
 public:
  enum class Status { More, Stopped, TooLong };
  // Takes one line without its ending; returns false to stop reading.
  using Take = std::function<bool(std::string_view line)>;

  explicit LineReader(size_t maxLine) : maxLine_(maxLine) {}

  // Feeds the next piece of the stream, handing each completed line to `take`.
  Status feed(std::string_view bytes, const Take& take);
  // The stream has ended: hands over the last line when it had no ending.
  Status finish(const Take& take);

 private:
  size_t maxLine_;
  std::string line_;
  bool afterCR_ = false;
};

}  // namespace tvn
