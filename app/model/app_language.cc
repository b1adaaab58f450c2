/*
 * Maps locale identifiers to one of four supported languages by prefix, and keeps the user's
 * choice as a one-item list in Defaults. Stored values and the desktop's identifiers go through
 * the same matcher, code(), and nothing is cached here, so the choice and the environment are
 * looked up again on each request.
 */
#include "model/app_language.h"

#include <cctype>
#include <cstdlib>

#include "platform/defaults.h"

namespace tvn::AppLanguage {
namespace {

constexpr std::string_view kKey = "AppleLanguages";

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only the text is lowered, so the prefix must be lower case already, as the codes in the
    // table are.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

const Language* find(std::string_view code) {
  for (const auto& language : all()) {
    if (language.code == code) return &language;
  }
  return nullptr;
}

}  // namespace

const std::array<Language, 4>& all() {
  static constexpr std::array<Language, 4> languages{{
      {"en", "en", "English"},
      {"zh", "zh-Hans", "简体中文"},
      {"ja", "ja", "日本語"},
      {"es", "es", "Español"},
  }};
  return languages;
}

std::optional<std::string> code(const std::vector<std::string>& identifiers) {
  // Identifiers form the outer loop, so the caller's order beats the table's: fr_FR, ja_JP, en_US
  // gives ja.
  for (const auto& identifier : identifiers) {
    for (const auto& language : all()) {
      if (startsWithIgnoringCase(identifier, language.code)) return std::string(language.code);
    }
  }
  return std::nullopt;
}

std::optional<std::string> choice() {
  auto stored = Defaults::getStrings(kKey);
  if (!stored) return std::nullopt;
  return code(*stored);
}

std::vector<std::string> systemLanguages() {
  std::vector<std::string> identifiers;
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string_view rest = list;
    while (!rest.empty()) {
      auto colon = rest.find(':');
      // A colon at the front marks an empty item, which is skipped: ja::en gives ja and en.
      if (colon != 0) identifiers.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset, so the next one is tried.
    if (value && value[0] != '\0') {
      identifiers.emplace_back(value);
      break;
    }
  }
  return identifiers;
}

std::string system() {
  return code(systemLanguages()).value_or("en");
}

std::vector<std::string> preferred() {
  auto identifiers = Defaults::getStrings(kKey).value_or(std::vector<std::string>{});
  for (auto& identifier : systemLanguages()) identifiers.push_back(std::move(identifier));
  return identifiers;
}

std::string name(std::string_view code) {
  const Language* language = find(code);
  return std::string(language ? language->name : code);
}

void set(std::optional<std::string_view> code) {
  const Language* language = code ? find(*code) : nullptr;
  if (language) {
    // Choosing zh stores zh-Hans, which choice() reads back as zh through the prefix match.
    Defaults::setStrings(kKey, {std::string(language->apple)});
  } else {
    Defaults::remove(kKey);
  }
}

}  // namespace tvn::AppLanguage
