// One POST of JSON to the service with the shared sign-in's token, sent synchronously
// with libsoup: the host answers one message and exits, so there is nothing else to do
// while it waits. The token goes only to the sign-in's own server (whose address was
// checked when the sign-in was read) and redirects are not followed. The time-out is one
// of inactivity: a stream that keeps sending may take longer.
#pragma once

#include <libsoup/soup.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sign_in.h"

namespace tvn {

class ServiceCall {
 public:
  ServiceCall(const SignIn& signIn, std::string_view path, const nlohmann::json& body,
              unsigned timeoutSeconds);
  ~ServiceCall();
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;

  void header(const char* name, const std::string& value);

  // Sends the request and waits for the status and headers; false on a transport error.
  bool send();
  int status() const;

  enum class Read { Data, End, Failed };
  // The next piece of the body, at most `limit` bytes, as soon as some has arrived.
  Read read(std::string& piece, size_t limit = 64 * 1024);

 private:
  SoupSession* session_ = nullptr;
  SoupMessage* message_ = nullptr;
  GInputStream* body_ = nullptr;
};

}  // namespace tvn
