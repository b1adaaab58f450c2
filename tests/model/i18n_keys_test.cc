// The translation tables against the code: every key that the application's sources pass
// to t() as a literal must be in the English table, and the four tables must offer the
// same keys with the same placeholders, so no language shows a bare key or a raw "{name}".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvn {
namespace {

const std::filesystem::path kSource = TVN_SOURCE_DIR;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

nlohmann::json table(const std::string& language) {
  return nlohmann::json::parse(readFile(kSource / "resources" / "i18n" / (language + ".json")));
}

// Keys passed as a literal first argument of t(...) anywhere under app/.
std::set<std::string> keysInSources() {
  static const std::regex call(R"((?:^|[^A-Za-z0-9_])t\("([^"\\]+)\")");
  std::set<std::string> keys;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / "app")) {
    auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cc" && extension != ".h")) continue;
    std::string text = readFile(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
      keys.insert((*it)[1].str());
    }
  }
  return keys;
}

std::set<std::string> placeholders(const std::string& text) {
  static const std::regex name(R"(\{([A-Za-z_]+)\})");
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

TEST(TranslationTables, EveryKeyTheSourcesUseIsInTheEnglishTable) {
  auto english = table("en");
  auto keys = keysInSources();
  ASSERT_FALSE(keys.empty()) << "no t(\"...\") calls found under " << kSource / "app";
  std::string missing;
  for (const auto& key : keys) {
    // A counted lookup is satisfied by the plural forms alone.
    if (!english.contains(key) && !english.contains(key + ".other")) missing += " " + key;
  }
  EXPECT_EQ(missing, "") << "keys missing from resources/i18n/en.json";
}

TEST(TranslationTables, AllLanguagesOfferTheSameTextsAndPlaceholders) {
  auto english = table("en");
  ASSERT_TRUE(english.is_object());
  for (const auto& [key, value] : english.items()) {
    ASSERT_TRUE(value.is_string()) << key;
    if (key.ends_with(".one")) {
      EXPECT_TRUE(english.contains(key.substr(0, key.size() - 4) + ".other")) << key;
    }
  }
  for (const char* language : {"zh", "ja", "es"}) {
    auto other = table(language);
    ASSERT_TRUE(other.is_object()) << language;
    for (const auto& [key, value] : english.items()) {
      auto found = other.find(key);
      if (found == other.end() || !found->is_string()) {
        ADD_FAILURE() << language << " lacks " << key;
        continue;
      }
      EXPECT_EQ(placeholders(found->get<std::string>()), placeholders(value.get<std::string>()))
          << language << " " << key;
    }
    for (const auto& [key, value] : other.items()) {
      EXPECT_TRUE(english.contains(key)) << language << " has " << key << " that en lacks";
    }
  }
}

// A page is called by one name wherever the user meets it: the sidebar, the menus, the
// palette and the page's own title. Each row lists the keys that name one page.
TEST(TranslationTables, EachPageHasOneNameInEachLanguage) {
  const std::vector<std::vector<std::string>> samePage = {
      {"record.title", "mac.account.record", "cmd.write.habits"},
      {"log.title", "app.nav.log"},
  };
  std::set<std::string> pageNames;
  for (const char* language : {"en", "zh", "ja", "es"}) {
    auto words = table(language);
    for (const auto& keys : samePage) {
      const std::string name = words.value(keys.front(), "");
      EXPECT_FALSE(name.empty()) << language << " " << keys.front();
      for (const auto& key : keys) EXPECT_EQ(words.value(key, ""), name) << language << " " << key;
      pageNames.insert(std::string(language) + ":" + name);
    }
  }
  // And no two pages share a name.
  EXPECT_EQ(pageNames.size(), 4u * samePage.size());
}

}  // namespace
}  // namespace tvn
