// The replies the host sends back to the extension's script: flat JSON objects. Failures
// carry "ok" false with a snake-case "code" and a "message" (outcome reports carry "ok"
// alone).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace tvn {

inline nlohmann::json failureReply(std::string code, std::string message = {}) {
  return {{"ok", false}, {"code", std::move(code)}, {"message", std::move(message)}};
}

// A malformed message, one of an unknown type, or one from a caller that is not allowed.
inline nlohmann::json invalidReply() {
  return failureReply("invalid");
}

// Browsers drop a host reply over 1 MB; this one takes its place.
inline nlohmann::json tooLargeReply() {
  return failureReply("too_large");
}

}  // namespace tvn
