// The handler's calls to the service: the AI edit read as a stream of server-sent events,
// and the report of a suggestion's outcome. Part of the network module.
#include "safari_web_extension_handler.h"

#include <algorithm>

#include "bounded_json.h"
#include "deadline.h"
#include "event_stream.h"
#include "json_fields.h"
#include "line_reader.h"
#include "reply.h"
#include "service_call.h"

namespace tvn {
namespace {

// Each call's whole time, from sending to the end of its answer. A call past it answers as
// one that could not reach the service.
constexpr std::chrono::seconds kEditDeadline{120};
constexpr std::chrono::seconds kOutcomeDeadline{20};

std::chrono::milliseconds callDeadline(std::chrono::milliseconds usual) {
  return deadlineFromEnvironment("TVN_HOST_CALL_DEADLINE_MS", usual);
}
// The most of an error body that is read: one byte past 64 KB, so a longer one no longer
// parses and its status decides the code.
constexpr size_t kMaxErrorBody = 65537;
// A stream line this long holds more than any reply can carry.
constexpr size_t kMaxStreamLine = 8 * 1024 * 1024;
constexpr size_t kMaxOutcomeBody = 1024 * 1024;

// The reply to a status other than 200: the service's own code and message when its body
// is an error object, else a code made from the status.
nlohmann::json errorReply(ServiceCall& call) {
  std::string body, piece;
  while (body.size() < kMaxErrorBody) {
    switch (call.read(piece, kMaxErrorBody - body.size())) {
      case ServiceCall::Read::Data:
        body += piece;
        continue;
      case ServiceCall::Read::Failed:
        return failureReply("offline");
      case ServiceCall::Read::End:
        break;
    }
    break;
  }
  std::optional<std::string> code, message;
  const auto parsed = parseBounded(body);
  if (parsed.is_object()) {
    if (auto error = parsed.find("error"); error != parsed.end() && error->is_object()) {
      code = text(*error, "code");
      message = text(*error, "message");
    }
  }
  const int status = call.status();
  if (!code) code = status == 401 ? "unauthenticated" : "http_" + std::to_string(status);
  return failureReply(*code, message.value_or(""));
}

// Reads the event stream of a 200 answer as it arrives.
nlohmann::json streamReply(ServiceCall& call) {
  EventStream events;
  std::optional<nlohmann::json> reply;
  LineReader lines(kMaxStreamLine);
  const LineReader::Take take = [&](std::string_view line) {
    reply = events.line(line);
    return !reply;
  };
  std::string piece;
  while (true) {
    const ServiceCall::Read read = call.read(piece);
    if (read == ServiceCall::Read::Failed) return failureReply("offline");
    const LineReader::Status status =
        read == ServiceCall::Read::End ? lines.finish(take) : lines.feed(piece, take);
    if (status == LineReader::Status::TooLong) return tooLargeReply();
    if (reply) return *reply;
    if (read == ServiceCall::Read::End) return EventStream::cutOff();
  }
}

}  // namespace

const std::set<std::string>& SafariWebExtensionHandler::actions() {
  static const std::set<std::string> allowed{"improve", "fix"};
  return allowed;
}

bool SafariWebExtensionHandler::languageTag(const std::string& locale) {
  return !locale.empty() && locale.size() <= 35 &&
         std::all_of(locale.begin(), locale.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-';
         });
}

nlohmann::json SafariWebExtensionHandler::edit(const nlohmann::json& message,
                                               const SignIn& signIn) {
  const auto action = text(message, "action");
  const auto content = text(message, "text");
  if (message.empty() || !action || !actions().contains(*action) || !content || content->empty()) {
    return invalidReply();
  }
  const nlohmann::json body{{"action", *action},
                            {"text", *content},
                            {"before", text(message, "before").value_or("")},
                            {"after", text(message, "after").value_or("")},
                            {"why", *action == "improve" ? 1 : 0}};
  ServiceCall call(signIn, "api/v1/ai/edit", body, callDeadline(kEditDeadline));
  call.header("Accept", "text/event-stream");
  if (auto locale = text(message, "locale"); locale && languageTag(*locale)) {
    call.header("Accept-Language", *locale);
  }
  if (!call.send()) return failureReply("offline");
  return call.status() == 200 ? streamReply(call) : errorReply(call);
}

nlohmann::json SafariWebExtensionHandler::outcome(const nlohmann::json& message,
                                                  const SignIn& signIn) {
  const nlohmann::json refused{{"ok", false}};
  const auto event = wholeNumber(message, "event");
  if (message.empty() || !event || *event < 1) return refused;
  const auto verdict = text(message, "outcome");
  if (verdict != "accepted" && verdict != "rejected" && verdict != "retried") return refused;
  ServiceCall call(signIn, "api/v1/ai/events/" + std::to_string(*event), {{"outcome", *verdict}},
                   callDeadline(kOutcomeDeadline));
  if (!call.send()) return refused;
  // The answer's body is not looked at, but it is received: a service that stalls in it
  // has not answered. Past a megabyte the rest is left unread.
  std::string piece;
  for (size_t received = 0; received < kMaxOutcomeBody; received += piece.size()) {
    const ServiceCall::Read read = call.read(piece);
    if (read == ServiceCall::Read::Failed) return refused;
    if (read == ServiceCall::Read::End) break;
  }
  return {{"ok", call.status() == 200}};
}

}  // namespace tvn
