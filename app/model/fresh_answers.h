// Answers to a question that changes faster than it is answered, such as a search field's
// text while it is typed: one question is out at a time, the newest one is asked next (those
// in between are skipped), and an answer is shown only while its question is still the one
// wanted. An answer to an older question never replaces a newer one, and none is shown once
// nothing is wanted or the owner is gone. Main loop only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/diag.h"
#include "base/task.h"

namespace tvn {

template <class Question, class Answer>
class FreshAnswers {
 public:
  using Ask = std::function<Task<Answer>(const Question&)>;
  using Show = std::function<void(const Question&, Answer)>;

  FreshAnswers(Ask ask, Show show)
      : state_(std::make_shared<State>(State{std::move(ask), std::move(show)})) {}
  ~FreshAnswers() { state_->gone = true; }
  FreshAnswers(const FreshAnswers&) = delete;
  FreshAnswers& operator=(const FreshAnswers&) = delete;

  // `question` is the one wanted now, asked again even when it was asked before: what it
  // asks about may have changed since.
  void want(Question question) {
    state_->wanted = std::move(question);
    ++state_->serial;
    if (!state_->asking) loop(state_).detach();
  }
  // Nothing is wanted now: the answer out is dropped when it comes.
  void drop() {
    state_->wanted.reset();
    ++state_->serial;
  }
  // Whether the question wanted has not been answered yet.
  bool waiting() const { return state_->wanted && state_->shown != state_->serial; }

 private:
  struct State {
    Ask ask;
    Show show;
    std::optional<Question> wanted;
    std::uint64_t serial = 0;  // one more for each want() and drop()
    std::uint64_t shown = 0;   // the serial whose answer was shown last
    bool asking = false;
    bool gone = false;
  };

  // Asks until the question wanted has its answer. It holds the state, not the owner, so an
  // answer that comes after the owner went finds `gone` and stops.
  static Task<void> loop(std::shared_ptr<State> state) {
    state->asking = true;
    std::uint64_t asked = 0;
    while (!state->gone && state->wanted && asked != state->serial) {
      asked = state->serial;
      const Question question = *state->wanted;
      std::optional<Answer> answer;
      try {
        answer = co_await state->ask(question);
      } catch (const std::exception& e) {
        diag(std::string("no answer: ") + e.what());  // the next question is asked all the same
      }
      if (state->gone) co_return;
      if (answer && state->wanted && asked == state->serial) {
        state->shown = asked;
        state->show(question, std::move(*answer));
      }
    }
    state->asking = false;
  }

  std::shared_ptr<State> state_;
};

}  // namespace tvn
