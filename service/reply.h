// What a handler answers: an HTTP status and, usually, a JSON body. Errors share one
// shape, {"error":{"code":...,"message":...}}, so clients can branch on the code alone.
// A few answers are not JSON (the sign-in page, the echo with a chosen type) and one is
// streamed as server-sent events; they set `contentType` with `text` or `stream`.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tvn {

struct Reply {
  int status = 200;
  nlohmann::json body = nlohmann::json::object();
  std::string contentType;          // empty: `body` as application/json
  std::string text;                 // the body when `contentType` is set
  std::vector<std::string> stream;  // pieces sent one after another, with a pause between
  int delayMs = 0;                  // how long to hold the answer back
  int pieceDelayMs = -1;            // the pause between pieces; -1: the configured one
  bool repeatLast = false;          // the last piece is sent again and again, never ending
  std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
};

inline Reply errorReply(int status, std::string code, std::string message) {
  return {status, {{"error", {{"code", std::move(code)}, {"message", std::move(message)}}}}};
}

inline Reply okReply() {
  return {200, {{"ok", true}}};
}

}  // namespace tvn
