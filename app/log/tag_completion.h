// Completing #tags while a note is typed: where the tag being typed starts, and which of the
// tags already used it may become. Display-free; the note field shows the list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvn::TagCompletion {

// The tag being typed in front of the caret: the text between its "#" and the caret (empty
// right after the "#"). None when white space, a line break or a stop mark comes first, or
// the text holds no "#".
std::optional<std::string> typed(std::string_view beforeCaret);

// The labels, in the given order and spelling, whose lower-cased form begins with the typed
// text lower-cased without being equal to it.
std::vector<std::string> offers(const std::vector<std::string>& labels, std::string_view typed);

}  // namespace tvn::TagCompletion
