/*
 * Checks text lookup and the number and date formats of L10n, whose language and table are shared
 * by the whole process. The fixture therefore loads a small English table before each test and
 * resets it afterwards, and tests that need another locale or table call L10n::use again. Lookups
 * go through t(), which picks a plural form, fills placeholders and shows the key itself when no
 * text is found.
 */
#include "model/l10n.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <fstream>

#include "../common/temp_home_fixture.h"

namespace tvn {
namespace {

// Seven members are text and two are not; the size check on the dictionary depends on that count.
const char* kTable = R"({
  "library.toast.trashed_many.one": "{count} draft moved to the trash",
  "library.toast.trashed_many.other": "{count} drafts moved to the trash",
  "editor.words": "{count} words",
  "only.other.other": "{count} things",
  "app.folder.moved": "Moved to {name}",
  "greeting": "{who} says {what} to {who}",
  "app.time.just_now": "just now",
  "not.text": 3,
  "nested": {"a": "b"}
})";

class L10nTest : public TempHome {
 protected:
  void SetUp() override {
    // ICU takes ownership of the zone passed here, so it must not be deleted.
    TempHome::SetUp();
    // Dates are compared in one time zone, wherever the tests run.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    L10n::use("en", kTable);
  }
  void TearDown() override {
    L10n::reset();
    TempHome::TearDown();
  }
};

TEST_F(L10nTest, CountsPickThePluralFormOfTheLanguage) {
  struct Case {
    const char* locale;
    int64_t count;
    std::string text;
  };
  // All locales read the same English table, so only the plural rule differs: Japanese and Chinese
  // have no singular form and take ".other" even for 1. The count -1 takes ".other" in English
  // too.
  const Case cases[] = {
      {"en", 1, "1 draft moved to the trash"},  {"en", 0, "0 drafts moved to the trash"},
      {"en", 2, "2 drafts moved to the trash"}, {"en", -1, "-1 drafts moved to the trash"},
      {"es", 1, "1 draft moved to the trash"},  {"ja", 1, "1 drafts moved to the trash"},
      {"zh", 1, "1 drafts moved to the trash"},
  };
  for (const auto& c : cases) {
    L10n::use(c.locale, kTable);
    EXPECT_EQ(t("library.toast.trashed_many", {}, c.count), c.text) << c.locale << c.count;
  }
}

TEST_F(L10nTest, CountedLookupsFallBackToOtherThenThePlainKey) {
  // English asks for ".one" here, which the table lacks, so ".other" serves. The next lookup has
  // neither form and uses the plain key, and the last has no text at all.
  EXPECT_EQ(t("only.other", {}, 1), "1 things");
  EXPECT_EQ(t("editor.words", {}, 5), "5 words");
  EXPECT_EQ(t("missing.key", {}, 5), "missing.key");
}

TEST_F(L10nTest, TheCountIsWrittenInTheLanguagesDigitsUnlessTheCallerGivesIt) {
  EXPECT_EQ(t("editor.words", {}, 1234), "1,234 words");
  EXPECT_EQ(t("editor.words", {{"count", "many"}}, 1234), "many words");
  EXPECT_EQ(L10n::number(-1234567), "-1,234,567");
}

TEST_F(L10nTest, PlaceholdersAreFilledInOnePass) {
  struct Case {
    const char* key;
    Placeholders values;
    std::string text;
  };
  // The last row's key is not in the table, so the key itself becomes the template. In "{{a}}"
  // only the inner braces are replaced, giving "{1}", and the unclosed "{a" stays as it is.
  const Case cases[] = {
      {"app.folder.moved", {{"name", "Work"}}, "Moved to Work"},
      {"app.folder.moved", {}, "Moved to {name}"},
      {"app.folder.moved", {{"other", "x"}}, "Moved to {name}"},
      // a value that looks like a placeholder is shown as typed
      {"app.folder.moved", {{"name", "{name}"}}, "Moved to {name}"},
      {"greeting", {{"who", "{what}"}, {"what", "hi"}}, "{what} says hi to {what}"},
      {"{a} {{a}} {a", {{"a", "1"}}, "1 {1} {a"},
  };
  for (const auto& c : cases) EXPECT_EQ(t(c.key, c.values), c.text) << c.key;
}

TEST_F(L10nTest, MembersThatAreNotTextAreDroppedAndTheKeyShown) {
  EXPECT_EQ(L10n::dict().size(), 7u);
  EXPECT_EQ(t("not.text"), "not.text");
  EXPECT_EQ(t("nested"), "nested");
  EXPECT_EQ(L10n::raw(), kTable);
}

TEST_F(L10nTest, AMissingOrMalformedTableShowsKeys) {
  setEnv("TVN_RESOURCE_DIR", root().string());
  L10n::use("en");
  EXPECT_EQ(L10n::raw(), "{}");
  EXPECT_EQ(t("mac.lang.reopen"), "mac.lang.reopen");

  std::filesystem::create_directories(root() / "i18n");
  // Valid JSON of the wrong shape: an array must give an empty dictionary just as an absent file
  // does.
  std::ofstream(root() / "i18n" / "ja.json") << R"(["not", "an object"])";
  L10n::use("ja");
  EXPECT_TRUE(L10n::dict().empty());

  std::ofstream(root() / "i18n" / "es.json") << R"({"brand.name": "Marca"})";
  L10n::use("es");
  EXPECT_EQ(t("brand.name"), "Marca");
}

TEST_F(L10nTest, WhenReadsJustNowThenRelativeThenADate) {
  const double now = 1718452800;      // 15 June 2024, 12:00
  const double newYear = 1704196800;  // 2 January 2024, 12:00
  struct Case {
    double moment, now;
    std::string text;
  };
  // Each limit is tested on both sides: 44 seconds is still "just now" and 45 is not, 172799
  // seconds is one day and 172800 becomes a date. Units round down, so 359 seconds reads as 5
  // minutes. The year appears only when it differs from that of the reference time.
  const Case cases[] = {
      {now - 44, now, "just now"},        {now + 3600, now, "just now"},  // the future
      {now - 45, now, "45 sec. ago"},     {now - 5 * 60 - 59, now, "5 min. ago"},
      {now - 2 * 3600, now, "2 hr. ago"}, {now - 172799, now, "1 day ago"},
      {now - 172800, now, "Jun 13"},      {newYear - 172800, newYear, "Dec 31, 2023"},
  };
  for (const auto& c : cases) EXPECT_EQ(L10n::when(c.moment, c.now), c.text) << c.now - c.moment;
}

TEST_F(L10nTest, ChineseFormatsUseTheMainlandConventions) {
  // With an empty table, these texts can come only from the locale's own formats.
  L10n::use("zh", "{}");
  EXPECT_EQ(L10n::relative(1000 - 300, 1000), "5分钟前");
  EXPECT_EQ(L10n::longDate(1704196800), "2024年1月2日");
}

}  // namespace
}  // namespace tvn
