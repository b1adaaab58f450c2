/*
 * Moves one message in and one reply out, each as a length followed by JSON. Reading works against
 * a single end time and turns bad or late input into an empty object, so callers have no error
 * code to check. Writing has no deadline: the whole frame is built first, then written in a loop
 * until it is out or a write fails.
 */
#include "native_messaging.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "bounded_json.h"
#include "deadline.h"
#include "reply.h"

namespace tvn::NativeMessaging {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `fd` has something to read (or has ended) before `until`; false once that
// has passed.
bool readable(int fd, Clock::time_point until) {
  while (true) {
    // Rounding up keeps a remainder such as 0.4 ms from becoming 0, which would end the wait
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd wanted{fd, POLLIN, 0};
    const int ready = ::poll(&wanted, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // let the read report the failure
  }
}

// Reads exactly `size` bytes unless the input ends or fails first or `until` passes;
// returns how many came.
size_t readFully(int fd, char* into, size_t size, Clock::time_point until) {
  size_t got = 0;
  while (got < size) {
    if (!readable(fd, until)) break;
    ssize_t n = ::read(fd, into + got, size - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return got;
}

bool writeFully(int fd, const std::string& bytes) {
  size_t put = 0;
  while (put < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n > 0) {
      put += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // With SIGPIPE ignored by main, a closed pipe arrives here as an ordinary write error.
      return false;
    }
  }
  return true;
}

std::string dump(const nlohmann::json& value) {
  // Invalid UTF-8 is replaced, because the default handler would throw and the reply would be
  // lost.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::chrono::milliseconds readDeadline() {
  return deadlineFromEnvironment("TVN_HOST_READ_DEADLINE_MS", kReadDeadline);
}

nlohmann::json readMessage(int fd, std::chrono::milliseconds deadline) {
  // Fixed once for header and body together: a header that takes 4 s of 10 leaves 6 s for the
  // body.
  const auto until = Clock::now() + deadline;
  uint32_t length = 0;
  char header[sizeof length];
  if (readFully(fd, header, sizeof header, until) != sizeof header) return nlohmann::json::object();
  std::memcpy(&length, header, sizeof length);
  // Must come before the allocation below, which trusts the length the sender gave.
  if (length > kMaxMessage) return nlohmann::json::object();
  std::string body(length, '\0');
  if (readFully(fd, body.data(), length, until) != length) return nlohmann::json::object();
  nlohmann::json message = parseBounded(body);
  if (!message.is_object()) return nlohmann::json::object();
  return message;
}

std::string frame(const nlohmann::json& reply) {
  std::string body = dump(reply);
  // The limit covers the JSON alone, without the 4 length bytes.
  if (body.size() > kMaxReply) body = dump(tooLargeReply());
  const auto length = static_cast<uint32_t>(body.size());
  std::string out(sizeof length, '\0');
  std::memcpy(out.data(), &length, sizeof length);
  return out + body;
}

bool writeReply(int fd, const nlohmann::json& reply) {
  return writeFully(fd, frame(reply));
}

}  // namespace tvn::NativeMessaging
