// The interface languages Tavrin ships tables for, the user's own choice among them (the
// user default "AppleLanguages", read at the next launch) and the desktop's choice (the
// locale environment). Which language this process shows is L10n::locale().
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvn::AppLanguage {

struct Language {
  std::string_view code;   // the table's name: "en", "zh", "ja", "es"
  std::string_view apple;  // the value stored under "AppleLanguages"
  std::string_view name;   // the language's name in its own script
};

const std::array<Language, 4>& all();

// The first supported code among language identifiers in order of preference ("en-GB",
// "zh_CN.UTF-8"): the first identifier that begins, in any case, with a supported code
// decides. Nothing when none does.
std::optional<std::string> code(const std::vector<std::string>& identifiers);

// The user's choice made in the settings, or nothing for the desktop's language.
std::optional<std::string> choice();

// The desktop's language identifiers in order of preference: the list in LANGUAGE, then
// the first of LC_ALL, LC_MESSAGES and LANG that is set.
std::vector<std::string> systemLanguages();

// The desktop's supported language, "en" when it names none.
std::string system();

// The identifiers this process prefers: the user's choice first, then the desktop's.
std::vector<std::string> preferred();

// The name of a supported code; any other text is returned as it is.
std::string name(std::string_view code);

// Stores the choice of a supported code, or removes it for nothing or any other text.
void set(std::optional<std::string_view> code);

}  // namespace tvn::AppLanguage
