// One showing of the feedback form, without the widgets: whether a send is under way,
// whether the last one succeeded, and the error to show. The text itself is the model's
// feedbackDraft, so it outlives the form. A send carries on when the form goes away; its
// success still empties the draft, but only when the draft still holds what was sent:
// whatever was typed meanwhile stays. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/task.h"
#include "model/observed.h"

namespace tvn {

class AppModel;

class FeedbackSend : public std::enable_shared_from_this<FeedbackSend> {
 public:
  // Sends a trimmed message; throws on failure (an APIError for the service's refusals).
  using Sender = std::function<Task<void>(std::string message)>;

  // Always through std::make_shared: a send under way holds its state. Without a sender the
  // model's sendFeedback is used.
  FeedbackSend(AppModel& app, Sender sender = nullptr);

  Observed<bool> sending{false};
  Observed<bool> sent{false};
  Observed<std::optional<std::string>> error;

  // Whether Send is offered: not while sending, nor for a draft of only white space.
  bool canSend() const;
  // Sends the trimmed draft; an empty one is refused with the "empty" text and not sent.
  void send();
  // The draft changed while the form showed: the error goes.
  void draftEdited();

  // The draft without white space and line breaks at either end.
  static std::string trimmed(std::string_view text);
  // The text key for a failure: the service's code when it has one of its own text.
  static const char* errorKey(std::optional<std::string_view> serviceCode);

 private:
  static Task<void> run(std::shared_ptr<FeedbackSend> self, std::string draft);

  AppModel& app_;
  Sender sender_;
};

}  // namespace tvn
