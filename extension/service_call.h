// One POST of JSON to the service with the shared sign-in's token, sent synchronously
// with libsoup: the host answers one message and exits, so there is nothing else to do
// while it waits. The token goes only to the sign-in's own server (whose address was
// checked when the sign-in was read) and redirects are not followed. The deadline is for
// the whole call: a service that keeps a stream alive with comments, or trickles its body,
// still has the call end in time.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "sign_in.h"

namespace tvn {

class ServiceCall {
 public:
  // The call starts its clock here: once `deadline` has passed, sending and reading fail.
  ServiceCall(const SignIn& signIn, std::string_view path, const nlohmann::json& body,
              std::chrono::milliseconds deadline);
  ~ServiceCall();
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;

  void header(const char* name, const std::string& value);

  // Sends the request and waits for the status and headers; false on a transport error or
  // once the deadline has passed.
  bool send();
  int status() const;

  enum class Read { Data, End, Failed };
  // The next piece of the body, at most `limit` bytes, as soon as some has arrived; Failed
  // once the deadline has passed.
  Read read(std::string& piece, size_t limit = 64 * 1024);

 private:
  // Cancels the call's I/O when the deadline passes before the call is over.
  void watch(std::chrono::milliseconds deadline);

  SoupSession* session_ = nullptr;
  SoupMessage* message_ = nullptr;
  GInputStream* body_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  std::mutex mutex_;
  std::condition_variable over_;
  bool finished_ = false;
  std::thread watcher_;
};

}  // namespace tvn
