// Cutting the event stream into lines, however the bytes arrive.
#include "line_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tvn {
namespace {

// Feeds a LineReader text in chosen pieces and compares the lines handed to its callback. linesOf
// passes the pieces to feed in order and then calls finish, which delivers a last line that has no
// ending; both must report More. The later tests call feed directly to reach the other two
// statuses, Stopped and TooLong.
std::vector<std::string> linesOf(const std::vector<std::string>& pieces) {
  std::vector<std::string> lines;
  LineReader reader(1000);
  const LineReader::Take take = [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  };
  for (const auto& piece : pieces) EXPECT_EQ(reader.feed(piece, take), LineReader::Status::More);
  EXPECT_EQ(reader.finish(take), LineReader::Status::More);
  return lines;
}

TEST(LineReaderTest, EveryEndingAndEveryCut) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(linesOf({"a\nb\rc\r\nd"}), (Lines{"a", "b", "c", "d"}));
  // A \r at the end of one piece and a \n at the start of the next are one ending, so no empty
  // line comes between.
  EXPECT_EQ(linesOf({"a\r", "\nb\n"}), (Lines{"a", "b"}));
  EXPECT_EQ(linesOf({"a\r", "\r\n", "b"}), (Lines{"a", "", "b"}));
  EXPECT_EQ(linesOf({"\n\n"}), (Lines{"", ""}));
  EXPECT_EQ(linesOf({"ab", "c", "\n"}), (Lines{"abc"}));
  EXPECT_EQ(linesOf({""}), Lines{});
  const std::string text = "event: delta\r\ndata: {}\n\nevent: done\rdata: {}";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(linesOf({text.substr(0, cut), text.substr(cut)}),
              (Lines{"event: delta", "data: {}", "", "event: done", "data: {}"}));
  }
}

TEST(LineReaderTest, StopsWhenTold) {
  LineReader reader(1000);
  int taken = 0;
  // The callback returns true for "a" and false for "b", so "c" must never be delivered.
  const LineReader::Take take = [&](std::string_view) { return ++taken < 2; };
  EXPECT_EQ(reader.feed("a\nb\nc\n", take), LineReader::Status::Stopped);
  EXPECT_EQ(taken, 2);
}

TEST(LineReaderTest, ALineOverTheLimitStopsTheReading) {
  LineReader reader(4);
  const LineReader::Take take = [](std::string_view) { return true; };
  EXPECT_EQ(reader.feed("abcd\n", take), LineReader::Status::More);
  EXPECT_EQ(reader.feed("abc", take), LineReader::Status::More);
  // The limit counts across pieces: 3 held bytes plus 2 make 5, over 4, before any ending arrives.
  EXPECT_EQ(reader.feed("de", take), LineReader::Status::TooLong);
}

}  // namespace
}  // namespace tvn
