/*
 * Checks the script that hands the page its start data, by taking it apart again instead of
 * comparing it as text. Tests change one part of a common set of inputs, build the script and read
 * back its boot object and translation table. They also cover input that cannot be written as
 * JSON, for which an empty object takes the place of the affected part.
 */
#include "model/boot_script.h"

#include <gtest/gtest.h>

#include <string>

namespace tvn {
namespace {

using Json = nlohmann::json;

// Splits the script back into its two JSON parts, so the tests read what the page reads.
struct Parsed {
  Json boot;
  Json i18n;
};

Parsed parse(const std::string& script) {
  const std::string head = "window.__tvnInline = { 'tvn-boot': ";
  const std::string middle = ", 'tvn-i18n': ";
  const std::string tail = " };";
  EXPECT_EQ(script.rfind(head, 0), 0u) << script;
  EXPECT_TRUE(script.ends_with(tail)) << script;
  // The last match is taken, since a text inside the boot object could hold the same characters.
  auto cut = script.rfind(middle);
  EXPECT_NE(cut, std::string::npos);
  // The first part lies between head and cut, the second between the end of middle and the start
  // of tail. Parsing throws on invalid JSON, which fails the test.
  return {Json::parse(script.substr(head.size(), cut - head.size())),
          Json::parse(script.substr(cut + middle.size(),
                                    script.size() - tail.size() - cut - middle.size()))};
}

// The place, session and log stay unset, which the test for null values relies on.
BootInputs sample() {
  BootInputs in;
  in.locale = "en";
  in.prefs = {{"theme", "paper"}, {"size", 18}};
  in.first = {{"uid", "abcdefghijkm"}, {"title", "First"}};
  in.signedIn = true;
  in.server = "https://service.example/";
  in.translations = R"({"editor.new": "New draft"})";
  return in;
}

TEST(BootScript, HoldsExactlyTheFifteenKeys) {
  auto boot = parse(bootScript(sample())).boot;
  // The size is checked first because reading an absent key with [] would add it as null. Eleven
  // keys follow here; the site and the three nullable ones are checked in other tests.
  EXPECT_EQ(boot.size(), 15u);
  EXPECT_EQ(boot["locale"], "en");
  EXPECT_EQ(boot["lang"], "en");
  EXPECT_EQ(boot["base"], "");
  EXPECT_EQ(boot["api"], "/api/v1");
  EXPECT_EQ(boot["csrf"], "");
  EXPECT_TRUE(boot["user"].is_null());
  EXPECT_EQ(boot["urls"], Json::object());
  EXPECT_EQ(boot["prefs"], sample().prefs);
  EXPECT_EQ(boot["platform"], "mac");
  EXPECT_EQ(boot["mac_doc"], sample().first);
  EXPECT_EQ(boot["mac_signed_in"], true);
}

TEST(BootScript, AbsentStateIsNullNeverMissing) {
  auto boot = parse(bootScript(sample())).boot;
  for (const char* key : {"mac_place", "mac_session", "mac_log"}) {
    ASSERT_TRUE(boot.contains(key)) << key;
    EXPECT_TRUE(boot[key].is_null()) << key;
  }
}

TEST(BootScript, LanguageAndSiteFollowTheLocale) {
  struct Case {
    std::string locale, server, lang, site;
  };
  for (const auto& c : {
           Case{"en", "https://service.example", "en", "https://service.example"},
           Case{"en", "https://service.example/", "en", "https://service.example"},
           Case{"zh", "https://service.example/", "zh-CN", "https://service.example/zh"},
           Case{"ja", "http://127.0.0.1:8080//", "ja", "http://127.0.0.1:8080/ja"},
       }) {
    // Trailing slashes go before the language path is added, and English gets no path. For "zh"
    // the page language is "zh-CN" while the path stays "/zh".
    auto in = sample();
    in.locale = c.locale;
    in.server = c.server;
    auto boot = parse(bootScript(in)).boot;
    EXPECT_EQ(boot["lang"], c.lang) << c.locale;
    EXPECT_EQ(boot["site"], c.site) << c.server;
  }
}

TEST(BootScript, StoredTextsTravelAsJsonStringsUnparsed) {
  auto in = sample();
  in.place = Json{{"scroll", 120}};
  // Valid JSON followed by stray script: it must come back as one string, character for character.
  in.session = R"({"panel":"outline"} '; alert(1); //)";
  in.log = "line with \"quotes\"\n</script> and \\ backslash";
  auto boot = parse(bootScript(in)).boot;
  EXPECT_EQ(boot["mac_place"], *in.place);
  EXPECT_EQ(boot["mac_session"], *in.session);
  EXPECT_EQ(boot["mac_log"], *in.log);
}

TEST(BootScript, TranslationsAreReserialisedNeverPastedRaw) {
  auto in = sample();
  // A table whose bytes would close the object and run script if pasted as they are.
  in.translations = R"({"a": "b"}, evil: alert(1) })";
  EXPECT_EQ(parse(bootScript(in)).i18n, Json::object());

  in.translations = "{\"a\": \"caf\xC3\xA9\",\n  \"b\": \"x\"}";
  auto script = bootScript(in);
  EXPECT_EQ(parse(script).i18n, (Json{{"a", "caf\xC3\xA9"}, {"b", "x"}}));
  EXPECT_EQ(script.find('\n'), std::string::npos);  // written again, compact

  in.translations = "{\"a\": \"\xFF\xFE\"}";  // not UTF-8
  EXPECT_EQ(parse(bootScript(in)).i18n, Json::object());
  in.translations = "[1, 2]";  // a table is an object
  EXPECT_EQ(parse(bootScript(in)).i18n, Json::object());
}

TEST(BootScript, BootObjectThatCannotBeWrittenBecomesEmpty) {
  auto in = sample();
  // The byte FF is never valid UTF-8. One such title empties the whole boot object, not just its
  // own entry.
  in.first = {{"title", "bad \xFF bytes"}};
  EXPECT_EQ(parse(bootScript(in)).boot, Json::object());
}

}  // namespace
}  // namespace tvn
