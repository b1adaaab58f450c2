/*
 * Folds event lines into one reply: line() returns nothing while the stream should go on and a
 * value once it has ended. The event name kept from one line decides how later data lines are
 * read, so lines must arrive in order.
 */
#include "event_stream.h"

#include "bounded_json.h"
#include "json_fields.h"
#include "reply.h"
#include "suggestion.h"

namespace tvn {
namespace {

constexpr std::string_view kEvent = "event: ";
constexpr std::string_view kData = "data: ";

}  // namespace

std::optional<nlohmann::json> EventStream::line(std::string_view line) {
  if (line.starts_with(kEvent)) {
    event_ = line.substr(kEvent.size());
    return std::nullopt;
  }
  if (!line.starts_with(kData)) return std::nullopt;
  const auto data = parseBounded(line.substr(kData.size()));
  // Data that is malformed, nested too deeply or not an object is skipped without ending the
  // stream.
  if (!data.is_object()) return std::nullopt;
  if (event_ == "start") {
    eventId_ = wholeNumber(data, "event_id").value_or(0);
  } else if (event_ == "delta") {
    if (auto piece = text(data, "t")) {
      text_ += *piece;
      // Checked after each piece, so the text can pass the limit by at most one delta.
      if (text_.size() > kMaxText) return tooLargeReply();
    }
  } else if (event_ == "error") {
    return failureReply(text(data, "code").value_or("upstream"),
                        text(data, "message").value_or(""));
  } else if (event_ == "done") {
    return doneReply();
  }
  return std::nullopt;
}

nlohmann::json EventStream::cutOff() {
  return failureReply("upstream");
}

nlohmann::json EventStream::doneReply() const {
  const Suggestion suggestion = Suggestion::split(text_);
  return {{"ok", true},
          {"text", suggestion.text},
          {"why", suggestion.why},
          {"basis", suggestion.basis},
          {"event", eventId_}};
}

}  // namespace tvn
