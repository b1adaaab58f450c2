// Reads the server-sent events of an AI edit, one line at a time, into the edit's reply.
// "event: " lines name the current event; "data: " lines carry one JSON object each:
// "start" gives the event number, "delta" a piece of the suggestion, "error" ends with the
// service's failure and "done" ends with the suggestion. Every other line is ignored.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tvn {

class EventStream {
 public:
  // Suggestions whose text passes this can never fit in a reply the browser accepts.
  static constexpr size_t kMaxText = 1024 * 1024;

  // Takes one line; returns the final reply once the line has ended the stream.
  std::optional<nlohmann::json> line(std::string_view line);
  // The reply for a stream that ended before "done" or "error".
  static nlohmann::json cutOff();

 private:
  nlohmann::json doneReply() const;

  std::string event_;
  std::string text_;
  int64_t eventId_ = 0;
};

}  // namespace tvn
