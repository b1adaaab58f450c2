// The reply's framing and its size limit.
#include "native_messaging.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace tvn {
namespace {

// Checks NativeMessaging::frame on both sides of kMaxReply, reading the prefix back in native byte
// order.
uint32_t lengthOf(const std::string& frame) {
  uint32_t length = 0;
  std::memcpy(&length, frame.data(), sizeof length);
  return length;
}

// A reply whose JSON is exactly `size` bytes.
nlohmann::json replyOfSize(size_t size) {
  // {"text":""} is 11 bytes, so a size of 100 needs 89 x's, each one byte in JSON. A size below 11
  // would wrap around.
  const size_t bare = nlohmann::json{{"text", ""}}.dump().size();
  return {{"text", std::string(size - bare, 'x')}};
}

TEST(NativeMessagingTest, AReplyIsItsLengthThenItsJson) {
  const std::string frame = NativeMessaging::frame({{"ok", true}});
  EXPECT_EQ(lengthOf(frame), frame.size() - 4);
  EXPECT_EQ(frame.substr(4), R"({"ok":true})");
}

TEST(NativeMessagingTest, AReplyOverOneMegabyteIsReplaced) {
  const std::string fits = NativeMessaging::frame(replyOfSize(NativeMessaging::kMaxReply));
  EXPECT_EQ(lengthOf(fits), NativeMessaging::kMaxReply);
  const std::string over = NativeMessaging::frame(replyOfSize(NativeMessaging::kMaxReply + 1));
  EXPECT_EQ(nlohmann::json::parse(over.substr(4)),
            (nlohmann::json{{"ok", false}, {"code", "too_large"}, {"message", ""}}));
  // The prefix must describe the short replacement, not the reply it replaced.
  EXPECT_EQ(lengthOf(over), over.size() - 4);
}

}  // namespace
}  // namespace tvn
