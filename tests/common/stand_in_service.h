// Runs the stand-in web service (tavrin-service) for one test: starts the program on a
// free port of 127.0.0.1, waits for its "listening <port>" line, and stops it again when
// the object goes away. Requests are made synchronously with libsoup, which is fine in
// tests. Include as "../common/stand_in_service.h" from a test folder.
#pragma once

#include <libsoup/soup.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef TVN_BIN_TAVRIN_SERVICE
#error "Link the test program with tvn_program_paths so it knows where tavrin-service is"
#endif

namespace tvn::testing {

struct HttpResult {
  int status = 0;  // 0: the request failed before any answer (see `error`)
  std::string body;
  std::string contentType;
  std::string error;

  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One blocking request. A non-empty body goes out as application/json unless the headers
// name another Content-Type.
inline HttpResult httpRequest(const std::string& method, const std::string& url,
                              const std::string& body = {}, const HttpHeaders& headers = {}) {
  HttpResult result;
  SoupSession* session = soup_session_new_with_options("timeout", 30, nullptr);
  SoupMessage* msg = soup_message_new(method.c_str(), url.c_str());
  if (!msg) {
    g_object_unref(session);
    result.error = "bad url " + url;
    return result;
  }
  SoupMessageHeaders* out = soup_message_get_request_headers(msg);
  std::string type = "application/json";
  for (const auto& [name, value] : headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      type = value;
    else
      soup_message_headers_replace(out, name.c_str(), value.c_str());
  }
  if (!body.empty()) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(msg, type.c_str(), bytes);
    g_bytes_unref(bytes);
  }
  GError* error = nullptr;
  GBytes* answer = soup_session_send_and_read(session, msg, nullptr, &error);
  if (error) {
    result.error = error->message;
    g_error_free(error);
  } else {
    result.status = static_cast<int>(soup_message_get_status(msg));
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
    result.body.assign(data ? data : "", size);
    const char* contentType =
        soup_message_headers_get_one(soup_message_get_response_headers(msg), "Content-Type");
    result.contentType = contentType ? contentType : "";
  }
  if (answer) g_bytes_unref(answer);
  g_object_unref(msg);
  g_object_unref(session);
  return result;
}

class StandInService {
 public:
  // What a token grant holds: the bearer token, the device number and the user.
  struct Grant {
    std::string token;
    int64_t device = 0;
    int64_t userId = 0;
  };

  // `options` are further arguments of the program, such as {"--state", file}.
  explicit StandInService(const std::vector<std::string>& options = {}) {
    std::vector<const char*> argv = {TVN_BIN_TAVRIN_SERVICE, "--port", "0"};
    for (const auto& option : options) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv.data()), nullptr,
                                  G_SPAWN_DO_NOT_REAP_CHILD, &dieWithParent, nullptr, &pid_,
                                  nullptr, &stdout_, nullptr, &error)) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("cannot start tavrin-service: " + message);
    }
    std::string line = readLine(10000);
    if (sscanf(line.c_str(), "listening %d", &port_) != 1) {
      stop();
      throw std::runtime_error("tavrin-service did not report its port: '" + line + "'");
    }
    url_ = "http://127.0.0.1:" + std::to_string(port_);
  }

  ~StandInService() { stop(); }
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  const std::string& url() const { return url_; }
  int port() const { return port_; }

  // A request to a path of the service ("/api/v1/me/usage"), with a bearer token when
  // one is given.
  HttpResult request(const std::string& method, const std::string& path,
                     const std::string& body = {}, const std::string& token = {},
                     HttpHeaders headers = {}) const {
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    return httpRequest(method, url_ + path, body, headers);
  }

  // A control request under /_test/ ("token", "seed", "state", "config", "ai", "fail",
  // "requests"); returns the answer's JSON, or throws when the service refused it.
  nlohmann::json control(const std::string& method, const std::string& name,
                         const nlohmann::json& body = nullptr) const {
    HttpResult result = request(method, "/_test/" + name, body.is_null() ? "" : body.dump());
    if (result.status != 200) {
      throw std::runtime_error("control " + name + " failed: " + std::to_string(result.status) +
                               " " + result.body + result.error);
    }
    return result.json();
  }

  // A device token made directly, without the browser sign-in. `options` may name
  // "user_id", "name", "email", "device_name" and "platform".
  Grant issueToken(const nlohmann::json& options = nlohmann::json::object()) const {
    nlohmann::json grant = control("POST", "token", options);
    return {grant["token"].get<std::string>(), grant["device"].get<int64_t>(),
            grant["user"]["id"].get<int64_t>()};
  }

 private:
  // The service must not outlive a test program that crashes.
  static void dieWithParent(gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }

  std::string readLine(int timeoutMs) {
    std::string line;
    const gint64 deadline = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
    while (true) {
      const auto left = static_cast<int>((deadline - g_get_monotonic_time()) / 1000);
      pollfd wait{stdout_, POLLIN, 0};
      if (left <= 0 || poll(&wait, 1, left) <= 0) return line;
      char c = 0;
      if (read(stdout_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      g_spawn_close_pid(pid_);
      pid_ = 0;
    }
    if (stdout_ >= 0) {
      close(stdout_);
      stdout_ = -1;
    }
  }

  GPid pid_ = 0;
  int stdout_ = -1;
  int port_ = 0;
  std::string url_;
};

}  // namespace tvn::testing
