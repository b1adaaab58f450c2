/*
 * Carries the feedback draft from the model to the sender and turns the outcome into the observed
 * values. send() refuses a blank draft, marks the send as under way and detaches run(), which
 * waits for the sender. run() keeps this object alive through its shared pointer but merely refers
 * to the model, so after the wait it checks that the model still lives before touching it.
 */
#include "model/feedback_send.h"

#include "account/api_error.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

FeedbackSend::FeedbackSend(AppModel& app, Sender sender) : app_(app), sender_(std::move(sender)) {
  if (!sender_)
    sender_ = [&app](std::string message) { return app.sendFeedback(std::move(message)); };
}

std::string FeedbackSend::trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

// An absent code equals none of the literals and so ends at the general text, as an unknown one
// does.
const char* FeedbackSend::errorKey(std::optional<std::string_view> serviceCode) {
  if (serviceCode == "empty") return "app.feedback.empty";
  if (serviceCode == "too_long") return "app.feedback.too_long";
  if (serviceCode == "rate_limited") return "app.feedback.limited";
  return "app.feedback.failed";
}

bool FeedbackSend::canSend() const {
  return !sending() && !trimmed(app_.navigation.feedbackDraft()).empty();
}

void FeedbackSend::draftEdited() {
  error = std::nullopt;
}

void FeedbackSend::send() {
  if (sending()) return;
  std::string draft = app_.navigation.feedbackDraft();
  if (trimmed(draft).empty()) {
    error = t("app.feedback.empty");
    return;
  }
  // Set before run() starts, so a further send() meanwhile returns at once.
  sending = true;
  run(shared_from_this(), std::move(draft)).detach();
}

Task<void> FeedbackSend::run(std::shared_ptr<FeedbackSend> self, std::string draft) {
  std::weak_ptr<bool> alive = self->app_.alive();
  std::optional<std::string> failure;
  try {
    co_await self->sender_(trimmed(draft));
  } catch (const APIError& e) {
    failure = errorKey(e.code);
  } catch (const std::exception&) {
    failure = errorKey(std::nullopt);
  }
  if (!alive.lock()) co_return;
  if (failure) {
    self->error = t(*failure);
    self->sending = false;
    co_return;
  }
  // Text typed while the message was on its way is a new message: it stays.
  if (self->app_.navigation.feedbackDraft() == draft) self->app_.navigation.feedbackDraft = "";
  // The outcome is in place before sending goes false, as with the error above.
  self->sent = true;
  self->sending = false;
}

}  // namespace tvn
