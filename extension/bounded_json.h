// JSON from outside the host (the browser's message, the shared file, the service's
// answers) parsed with a limit on its nesting. The parser itself keeps its own stack, but a
// value nested hundreds of thousands deep is copied and printed by recursion, which would
// run the host out of stack before it could answer. Nothing the host reads nests deeper
// than a few levels.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace tvn {

constexpr int kMaxJsonDepth = 64;

// The parsed value, or a discarded value when `text` is not JSON or nests deeper than
// kMaxJsonDepth.
inline nlohmann::json parseBounded(std::string_view text) {
  bool tooDeep = false;
  const nlohmann::json::parser_callback_t depthCheck =
      [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (depth >= kMaxJsonDepth && (event == nlohmann::json::parse_event_t::object_start ||
                                       event == nlohmann::json::parse_event_t::array_start)) {
          tooDeep = true;
          return false;
        }
        return true;
      };
  nlohmann::json value = nlohmann::json::parse(text, depthCheck, false);
  return tooDeep ? nlohmann::json(nlohmann::json::value_t::discarded) : value;
}

}  // namespace tvn
