// Which tag is being typed in front of the caret, and which labels are offered for it.
#include <gtest/gtest.h>

#include "log/tag_completion.h"

namespace tvn {
namespace {

TEST(TagCompletion, TheTagInFrontOfTheCaret) {
  struct Case {
    std::string before;
    std::optional<std::string> typed;
  };
  const std::vector<Case> cases = {
      {"#", ""},
      {"note #i", "i"},
      {"text#wo", "wo"},  // no space needed before the "#"
      {"#计划", "计划"},
      {"# i", std::nullopt},
      {"#a,b", std::nullopt},
      {"#a，b", std::nullopt},
      {"#a\nb", std::nullopt},
      {"plain", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TagCompletion::typed(c.before), c.typed) << c.before;
}

TEST(TagCompletion, OffersLongerLabelsInEitherCase) {
  const std::vector<std::string> labels = {"Idea", "important", "Work", "i", "Ärger", "ärgern"};
  EXPECT_EQ(TagCompletion::offers(labels, "I"), (std::vector<std::string>{"Idea", "important"}));
  EXPECT_EQ(TagCompletion::offers(labels, "idea"), std::vector<std::string>{});
  EXPECT_EQ(TagCompletion::offers(labels, "är"), (std::vector<std::string>{"Ärger", "ärgern"}));
  EXPECT_EQ(TagCompletion::offers(labels, "").size(), labels.size());
}

}  // namespace
}  // namespace tvn
