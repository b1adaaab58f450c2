/*
 * Checks which interface language comes out of a list of locale identifiers, a stored choice and
 * the locale environment. The fixture tests run in a temporary home with the four locale variables
 * cleared, so the machine's own settings cannot decide a result. L10n is reset after the choice or
 * LANG changes and before its locale is read.
 */
#include "model/app_language.h"

#include <gtest/gtest.h>

#include "../common/temp_home_fixture.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using Identifiers = std::vector<std::string>;

TEST(AppLanguage, TheFirstIdentifierWithASupportedPrefixDecides) {
  struct Case {
    Identifiers identifiers;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {{"EN-gb"}, "en"},
      {{"zh-Hant-TW"}, "zh"},
      {{"zh-Hans"}, "zh"},
      {{"ja_JP.UTF-8"}, "ja"},
      {{"fr-FR", "de"}, std::nullopt},
      {{"fr", "es-MX", "en"}, "es"},
      {{"C", "POSIX", "ja"}, "ja"},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The guard is for the last row, whose list is empty and has no element 0 to print.
    EXPECT_EQ(AppLanguage::code(c.identifiers), c.code)
        << (c.identifiers.empty() ? "" : c.identifiers[0]);
  }
}

TEST(AppLanguage, NamesAreInTheirOwnScript) {
  EXPECT_EQ(AppLanguage::name("zh"), "简体中文");
  EXPECT_EQ(AppLanguage::name("es"), "Español");
  EXPECT_EQ(AppLanguage::name("fr"), "fr");
  EXPECT_EQ(AppLanguage::name("zh-Hans"), "zh-Hans");
}

class AppLanguageTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) setEnv(name, {});
  }
  void TearDown() override {
    // The locale is shared by the whole process, so it is reset here rather than left to the next
    // test.
    L10n::reset();
    TempHome::TearDown();
  }
};

TEST_F(AppLanguageTest, TheChoiceIsStoredAsTheSystemsLanguageList) {
  EXPECT_EQ(AppLanguage::choice(), std::nullopt);
  AppLanguage::set("zh");
  EXPECT_EQ(Defaults::getStrings("AppleLanguages"), Identifiers{"zh-Hans"});
  EXPECT_EQ(AppLanguage::choice(), "zh");
  // An unsupported code does not keep the earlier "zh"; it removes the stored list, just as no
  // choice does.
  AppLanguage::set("fr");
  EXPECT_FALSE(Defaults::contains("AppleLanguages"));
  AppLanguage::set("ja");
  AppLanguage::set(std::nullopt);
  EXPECT_FALSE(Defaults::contains("AppleLanguages"));

  Defaults::setJson("AppleLanguages", "ja");  // not a list
  EXPECT_EQ(AppLanguage::choice(), std::nullopt);
}

TEST_F(AppLanguageTest, TheDesktopsLanguageComesFromTheLocaleEnvironment) {
  EXPECT_EQ(AppLanguage::systemLanguages(), Identifiers{});
  EXPECT_EQ(AppLanguage::system(), "en");

  setEnv("LANG", "ja_JP.UTF-8");
  EXPECT_EQ(AppLanguage::system(), "ja");
  setEnv("LC_MESSAGES", "es_ES.UTF-8");
  EXPECT_EQ(AppLanguage::system(), "es");
  setEnv("LC_ALL", "C.UTF-8");  // the first set of the three is the only one read
  EXPECT_EQ(AppLanguage::systemLanguages(), Identifiers{"C.UTF-8"});
  EXPECT_EQ(AppLanguage::system(), "en");
  // The empty entry between the colons is dropped and the LC_ALL value comes last. "fr" is
  // unsupported, so "zh_CN" decides.
  setEnv("LANGUAGE", "fr::zh_CN:en");
  EXPECT_EQ(AppLanguage::systemLanguages(), (Identifiers{"fr", "zh_CN", "en", "C.UTF-8"}));
  EXPECT_EQ(AppLanguage::system(), "zh");
}

TEST_F(AppLanguageTest, TheInterfaceFollowsTheChoiceThenTheDesktop) {
  struct Case {
    std::optional<std::string> chosen;
    const char* lang;
    std::string locale;
  };
  const Case cases[] = {
      {"ja", "es_ES.UTF-8", "ja"},
      {std::nullopt, "es_ES.UTF-8", "es"},
      {std::nullopt, "fr_FR.UTF-8", "en"},
      {"zh", "C", "zh"},
  };
  for (const auto& c : cases) {
    // Setting no choice also clears the "ja" stored by the first row, so LANG decides the second
    // and third.
    AppLanguage::set(c.chosen);
    setEnv("LANG", c.lang);
    L10n::reset();
    EXPECT_EQ(L10n::locale(), c.locale) << c.lang;
  }
}

}  // namespace
}  // namespace tvn
