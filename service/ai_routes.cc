// The AI edit stream and its outcome reports. The stand-in's "improvement" is
// deterministic, so tests can predict it: spacing and capitals are tidied, a missing
// full stop is added, and "improve" also drops a few filler words. The suggestion is
// streamed as server-sent events in several pieces, with the explanation behind the
// "⟦why⟧" marker at the end.
#include <array>
#include <cctype>
#include <sstream>

#include "json_read.h"
#include "service_state.h"

namespace tvn {

namespace {

constexpr std::array<const char*, 3> kFillers{"very", "really", "just"};

bool endsSentence(char c) {
  return c == '.' || c == '!' || c == '?';
}

std::string tidy(const std::string& text) {
  std::string words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    if (word == "i") word = "I";
    if (words.empty() || endsSentence(words.back())) {
      if (std::islower(static_cast<unsigned char>(word[0]))) {
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      }
    }
    if (!words.empty()) words += ' ';
    words += word;
  }
  if (!words.empty() && std::isalnum(static_cast<unsigned char>(words.back()))) words += '.';
  return words;
}

std::string dropFillers(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    bool filler = false;
    for (const char* f : kFillers) filler = filler || word == f;
    if (filler) continue;
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// Splits at spaces into about `parts` pieces; the spaces stay with the piece before them,
// so joining the pieces gives the text back.
std::vector<std::string> pieces(const std::string& text, size_t parts) {
  std::vector<std::string> out;
  const size_t target = std::max<size_t>(1, text.size() / parts);
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == ' ' && piece.size() >= target) out.push_back(std::exchange(piece, {}));
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

std::string frame(const std::string& event, const nlohmann::json& data) {
  return "event: " + event +
         "\ndata: " + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
}

}  // namespace

Reply ServiceState::aiEdit(Call& call) {
  const nlohmann::json& body = call.body;
  auto action = textMember(body, "action");
  auto text = textMember(body, "text");
  if (!action || (*action != "improve" && *action != "fix") || !text || text->empty()) {
    return errorReply(422, "invalid", "An action of improve or fix and a text are needed");
  }
  Account& account = *call.account;
  nlohmann::json& quota = account.quota;
  const int64_t limit = intMember(quota, "limit").value_or(0);
  const int64_t used = intMember(quota, "used").value_or(0);
  if (!boolMember(quota, "unlimited").value_or(false) && limit > 0 && used >= limit) {
    return errorReply(429, "quota_exceeded", "The pencil's quota is used up");
  }
  quota["used"] = used + 1;
  if (quota.contains("remaining")) quota.erase("remaining");

  const int64_t id = nextEvent_++;
  account.events[id] = AiEvent{nowMs(), *action, {}};

  const bool fix = *action == "fix";
  std::string suggestion = fix ? tidy(*text) : tidy(dropFillers(*text));
  Reply reply;
  reply.contentType = "text/event-stream";
  reply.stream.push_back(frame("start", {{"event_id", id}}));
  for (const auto& piece : pieces(suggestion, 3)) {
    reply.stream.push_back(frame("delta", {{"t", piece}}));
  }
  std::optional<AiFault> fault = std::exchange(aiFault_, std::nullopt);
  if (fault) reply.pieceDelayMs = fault->delayMs;
  if (fault && fault->keepAlive) {
    // A service that stays busy without ever answering: each comment keeps the connection
    // alive, and none of them is an event.
    reply.stream.resize(2);
    reply.stream.push_back(": still working\n\n");
    reply.repeatLast = true;
    return reply;
  }
  if (fault && fault->error.is_object()) {
    reply.stream.resize(2);  // the start and one piece, then the failure
    reply.stream.push_back(frame("error", fault->error));
    return reply;
  }
  reply.stream.push_back(frame("delta", {{"t", fix ? "\n⟦why⟧ grammar | Fixed capitals, "
                                                     "spacing and end punctuation."
                                                   : "\n⟦why⟧ clarity | Tightened the wording."}}));
  if (!(fault && fault->cut)) reply.stream.push_back(frame("done", nlohmann::json::object()));
  return reply;
}

Reply ServiceState::aiOutcome(Call& call) {
  auto found = call.account->events.find(std::stoll(call.request.captures.at(0)));
  if (found == call.account->events.end()) return errorReply(404, "not_found", "No such event");
  auto outcome = textMember(call.body, "outcome");
  if (!outcome || (*outcome != "accepted" && *outcome != "rejected" && *outcome != "retried")) {
    return errorReply(422, "invalid", "The outcome is accepted, rejected or retried");
  }
  found->second.outcome = *outcome;
  return okReply();
}

}  // namespace tvn
