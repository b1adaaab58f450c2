// The HTTP side of the stand-in service: a SoupServer on 127.0.0.1 that turns each
// request into a `Request`, finds its route, checks the bearer token and the JSON body,
// and writes the handler's `Reply` back, streaming server-sent events piece by piece.
// It also keeps what tests need at the transport level: a log of the requests received
// and failures forced onto the next requests to a path (an error status or a dropped
// connection).
#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "reply.h"
#include "request.h"
#include "service_state.h"

namespace tvn {

class HttpServer {
 public:
  explicit HttpServer(ServiceState& state);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port); returns the port, or -1 with `error`.
  int listen(int port, std::string& error);

 private:
  enum class Access { Open, Token };
  using Handler = Reply (ServiceState::*)(Call&);
  struct Route {
    const char* method;
    const char* pattern;  // "{uid}" and "{id}" capture one path segment
    Access access;
    Handler handler;
  };
  struct Failure {
    std::string method;  // empty: any
    std::string path;    // a trailing "*" matches any path with that beginning
    int status = 500;
    nlohmann::json body;
    std::string text;  // a raw body instead of `body`, sent with `type`
    std::string type;
    int count = 1;
    int skip = 0;        // matching requests let through before the failure starts
    bool answer = true;  // false: the request is served as usual (only held back)
    int stallMs = 0;     // the answer is held back this long
    bool drop = false;
    std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
    int64_t padBytes = 0;  // the JSON answer grows by a "_pad" member of this many bytes
  };

  static void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                        gpointer self);
  void handle(SoupServerMessage* msg);
  Reply dispatch(Request& request);
  Reply control(Request& request);
  Reply echo(const Request& request) const;
  const Failure* takeFailure(const Request& request);
  void send(SoupServerMessage* msg, Reply reply);

  ServiceState& state_;
  SoupServer* server_ = nullptr;
  std::vector<Route> routes_;
  std::vector<Failure> failures_;
  nlohmann::json log_ = nlohmann::json::array();
};

// JSON text that never throws on text that is not valid UTF-8.
std::string dumpJson(const nlohmann::json& value);

}  // namespace tvn
