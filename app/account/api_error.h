// A failed request to the service, thrown by the HTTP client and by the account's requests.
// Callers catch this one type and judge by status or code.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace tvn {

// status is the reply's HTTP status, or 0 when there was no reply; code is the service's own
// error code, "http_" + status when it gave none, or a local code:
//   "offline"   the request did not get through (no connection, time-out, refused...)
//   "cancelled" the request was cancelled before it finished
//   "insecure"  refused to send a token anywhere but over https or to this machine
//   "no_keyring" save() found no keyring to hold the account
// (sign-in adds "bad_callback" and "no_token"). It carries no text for the user: callers
// choose what to show. what() gives the code, for the log.
struct APIError : std::exception {
  APIError(std::int64_t status_, std::string code_) : status(status_), code(std::move(code_)) {}
  const char* what() const noexcept override { return code.c_str(); }

  std::int64_t status;
  std::string code;
};

}  // namespace tvn
