// The browsers' native-messaging framing: one message on standard input and one reply on
// standard output, each a 4-byte length in native byte order followed by that many bytes
// of UTF-8 JSON. Reading never fails loudly: anything that is not one well-framed JSON
// object, or that has not all arrived by a deadline, becomes the empty message, which the
// handler answers as invalid.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace tvn::NativeMessaging {

// The framing allows 4 GB, but no extension sends anything near this.
constexpr uint32_t kMaxMessage = 64u * 1024 * 1024;
// Browsers refuse host replies longer than this.
constexpr size_t kMaxReply = 1024 * 1024;

// A browser writes the whole message as soon as it has started the host. One that says a
// longer message is coming and then keeps the pipe open without writing must not hold the
// host for ever.
constexpr std::chrono::milliseconds kReadDeadline{10000};

// The read deadline: kReadDeadline, or TVN_HOST_READ_DEADLINE_MS when that is a positive
// whole number (tests shorten it).
std::chrono::milliseconds readDeadline();

// Reads one framed message from `fd`: the JSON object, or an empty object when the
// length is missing, cut short or over the limit, the body is cut short or has not all
// come within `deadline`, or the body is not a JSON object nesting at most a few levels.
nlohmann::json readMessage(int fd, std::chrono::milliseconds deadline = readDeadline());

// The framed bytes of `reply`; a reply whose JSON would pass kMaxReply is replaced by the
// "too_large" reply.
std::string frame(const nlohmann::json& reply);

// Writes the framed reply to `fd`; false when the reader has gone away.
bool writeReply(int fd, const nlohmann::json& reply);

}  // namespace tvn::NativeMessaging
