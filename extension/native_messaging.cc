#include "native_messaging.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reply.h"

namespace tvn::NativeMessaging {
namespace {

// Reads exactly `size` bytes unless the input ends or fails first; returns how many came.
size_t readFully(int fd, char* into, size_t size) {
  size_t got = 0;
  while (got < size) {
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
      return false;
    }
  }
  return true;
}

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

nlohmann::json readMessage(int fd) {
  const nlohmann::json none = nlohmann::json::object();
  uint32_t length = 0;
  char header[sizeof length];
  if (readFully(fd, header, sizeof header) != sizeof header) return none;
  std::memcpy(&length, header, sizeof length);
  if (length > kMaxMessage) return none;
  std::string body(length, '\0');
  if (readFully(fd, body.data(), length) != length) return none;
  nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
  return message.is_object() ? message : none;
}

std::string frame(const nlohmann::json& reply) {
  std::string body = dump(reply);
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
