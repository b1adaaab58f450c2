// Answers to a question that changes while it is being answered: the answers come back in
// any order the test chooses, and only the answer to the question wanted now is shown.
#include "model/fresh_answers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tvn {
namespace {

// Questions asked and held until the test answers them, each answer being the question
// with "!" after it.
struct Answerer {
  std::vector<std::string> asked;
  std::map<std::string, std::function<void(std::string)>> open;

  Task<std::string> ask(const std::string& question) {
    asked.push_back(question);
    auto answer = awaitCallback<std::string>(
        [this, question](std::function<void(std::string)> resume) { open[question] = resume; });
    std::string value = co_await answer;
    co_return value;
  }
  void answer(const std::string& question) {
    auto resume = open.at(question);
    open.erase(question);
    resume(question + "!");
  }
};

struct Shown {
  std::vector<std::string> answers;
};

TEST(FreshAnswersTest, TheNewestQuestionIsAskedNextAndOnlyItsAnswerIsShown) {
  Answerer answerer;
  Shown shown;
  FreshAnswers<std::string, std::string> answers(
      [&](const std::string& q) { return answerer.ask(q); },
      [&](const std::string&, std::string a) { shown.answers.push_back(a); });

  // Typed faster than answered: one question out at a time, the ones between skipped.
  answers.want("w");
  answers.want("wo");
  answers.want("wor");
  EXPECT_EQ(answerer.asked, (std::vector<std::string>{"w"}));
  EXPECT_TRUE(answers.waiting());
  answerer.answer("w");  // older than the text: dropped, and the newest asked
  EXPECT_TRUE(shown.answers.empty());
  EXPECT_EQ(answerer.asked, (std::vector<std::string>{"w", "wor"}));
  answerer.answer("wor");
  EXPECT_EQ(shown.answers, (std::vector<std::string>{"wor!"}));
  EXPECT_FALSE(answers.waiting());

  // The same question again is asked again (what it asks about may have changed), and an
  // answer to it that comes after the text moved on is dropped too.
  answers.want("wor");
  answers.want("word");
  answerer.answer("wor");
  answerer.answer("word");
  EXPECT_EQ(shown.answers, (std::vector<std::string>{"wor!", "word!"}));

  // Nothing wanted (the field emptied): the answer out is never shown.
  answers.want("words");
  answers.drop();
  EXPECT_FALSE(answers.waiting());
  answerer.answer("words");
  EXPECT_EQ(shown.answers, (std::vector<std::string>{"wor!", "word!"}));
  EXPECT_TRUE(answerer.open.empty());
}

TEST(FreshAnswersTest, AnAnswerAfterTheOwnerWentIsNotShown) {
  Answerer answerer;
  Shown shown;
  {
    FreshAnswers<std::string, std::string> answers(
        [&](const std::string& q) { return answerer.ask(q); },
        [&](const std::string&, std::string a) { shown.answers.push_back(a); });
    answers.want("gone");
  }
  answerer.answer("gone");
  EXPECT_TRUE(shown.answers.empty());
}

}  // namespace
}  // namespace tvn
