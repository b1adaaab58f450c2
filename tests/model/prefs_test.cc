/*
 * Checks how display preferences are saved and loaded, put into the page's form, compared, merged
 * with values from the account, and queued until they are sent. Stored objects use camelCase keys,
 * while the page and the account use snake_case ones. Changes wait under "prefs.pending": queue()
 * adds to them, pending() reads them and retire() removes those that were sent. Both the
 * preferences and the queue live in Defaults, whose cache some tests reset to prove that a value
 * was really stored.
 */
#include "model/prefs.h"

#include <gtest/gtest.h>

#include "../common/temp_home_fixture.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using nlohmann::json;

class PrefsTest : public TempHome {};

// Holds each key a stored object needs; the tests below spoil one at a time.
const json kStoredDefaults = {
    {"theme", "white"},
    {"font", "serif"},
    {"size", "m"},
    {"width", "m"},
    {"para", "space"},
    {"typewriterMode", "focus"},
    {"focusParagraph", false},
    {"showAuthorship", false},
};

TEST_F(PrefsTest, NothingStoredGivesTheDefaults) {
  Prefs prefs = Prefs::load();
  EXPECT_EQ(prefs, Prefs{});
  EXPECT_EQ(prefs.stored(), kStoredDefaults);
}

TEST_F(PrefsTest, ASavedValueLoadsBackUnchanged) {
  // Each field differs from its default, so a field lost in saving or loading would show.
  Prefs prefs{"ink", "mono", "l", "s", "indent", "always", true, true};
  prefs.save();
  Defaults::resetCache();
  EXPECT_EQ(Prefs::load(), prefs);
}

// The spoiled objects also carry the theme "ink", so getting "white" back shows that the whole
// object was refused, not just the bad field. Loading checks presence and type, not the value:
// "sepia" is kept.
TEST_F(PrefsTest, OnlyACompleteWellTypedObjectIsTaken) {
  json lacksAuthorship = kStoredDefaults;
  lacksAuthorship["theme"] = "ink";
  lacksAuthorship.erase("showAuthorship");
  json flagAsText = kStoredDefaults;
  flagAsText["theme"] = "ink";
  flagAsText["focusParagraph"] = "true";
  json textAsNumber = kStoredDefaults;
  textAsNumber["theme"] = "ink";
  textAsNumber["size"] = 2;
  json unknownTheme = kStoredDefaults;  // written by a later version, say
  unknownTheme["theme"] = "sepia";

  struct Case {
    json stored;
    std::string theme;
  };
  // The entry with the escaped quotes is a JSON string that merely looks like an object, so it is
  // refused.
  const Case cases[] = {
      {lacksAuthorship, "white"}, {flagAsText, "white"},
      {textAsNumber, "white"},    {json("{\"theme\":\"ink\"}"), "white"},
      {json::array(), "white"},   {unknownTheme, "sepia"},
  };
  for (const auto& c : cases) {
    Defaults::setJson("prefs", c.stored);
    EXPECT_EQ(Prefs::load().theme, c.theme) << c.stored;
  }
}

TEST_F(PrefsTest, ThePageFormAddsTheTypewriterFlag) {
  Prefs prefs;
  prefs.typewriterMode = "always";
  prefs.showAuthorship = true;
  EXPECT_EQ(prefs.forWeb(), (json{{"theme", "white"},
                                  {"font", "serif"},
                                  {"size", "m"},
                                  {"width", "m"},
                                  {"para", "space"},
                                  {"typewriter_mode", "always"},
                                  {"focus_paragraph", false},
                                  {"show_authorship", true},
                                  {"typewriter", true}}));
  // The flag is true for "always"; "focus" turns it off although it is a typewriter mode too.
  prefs.typewriterMode = "focus";
  EXPECT_EQ(prefs.forWeb()["typewriter"], false);
}

TEST_F(PrefsTest, ChangesListTheAccountKeysThatDiffer) {
  Prefs older;
  Prefs newer = older;
  EXPECT_EQ(newer.changes(older), json::object());
  newer.typewriterMode = "always";
  newer.font = "sans";
  newer.focusParagraph = true;
  // "typewriter" changed as well, but the account keeps only the mode.
  EXPECT_EQ(newer.changes(older),
            (json{{"typewriter_mode", "always"}, {"font", "sans"}, {"focus_paragraph", true}}));
}

// Unlike loading, merging judges each key by itself. In the second case "ink" and "l" are taken,
// while the number given for the font and the unknown "colour" are passed over. A 1 does not count
// as true.
TEST_F(PrefsTest, MergingTakesOnlyAllowedValuesOfTheRightType) {
  Prefs base;
  struct Case {
    json web;
    Prefs expected;
  };
  Prefs focus = base;
  focus.focusParagraph = true;
  Prefs inkLarge = base;
  inkLarge.theme = "ink";
  inkLarge.size = "l";
  Prefs always = base;
  always.typewriterMode = "always";
  const Case cases[] = {
      {{{"size", "xl"}, {"focus_paragraph", true}}, focus},
      {{{"theme", "ink"}, {"size", "l"}, {"font", 3}, {"colour", "red"}}, inkLarge},
      {{{"focus_paragraph", 1}, {"show_authorship", "true"}}, base},
      {{{"typewriter", false}, {"typewriter_mode", "always"}}, always},
      {{{"typewriterMode", "off"}, {"focusParagraph", true}}, base},  // stored keys, not account
      {json::array(), base},
  };
  for (const auto& c : cases) EXPECT_EQ(base.merging(c.web), c.expected) << c.web;
}

TEST_F(PrefsTest, QueuedChangesKeepTheLatestValuePerKey) {
  EXPECT_EQ(Prefs::pending(), json::object());
  Prefs::queue({{"size", "l"}});
  Prefs::queue({{"theme", "ink"}});
  Prefs::queue({{"size", "s"}});
  EXPECT_EQ(Prefs::pending(), (json{{"size", "s"}, {"theme", "ink"}}));
  Defaults::resetCache();
  EXPECT_EQ(Prefs::pending(), (json{{"size", "s"}, {"theme", "ink"}}));
}

TEST_F(PrefsTest, AnUnreadableQueueIsReplacedAndAnEmptyOneRemoved) {
  // A stored value that is not an object reads as an empty queue, and the next change overwrites
  // it.
  Defaults::setJson("prefs.pending", "garbage");
  EXPECT_EQ(Prefs::pending(), json::object());
  Prefs::queue({{"font", "mono"}});
  EXPECT_EQ(Defaults::getJson("prefs.pending"), (json{{"font", "mono"}}));

  Defaults::setJson("prefs.pending", json::array());
  // Even with nothing to add, queueing tidies up: the result is empty, so the key is removed
  // rather than stored as an empty object.
  Prefs::queue(json::object());
  EXPECT_FALSE(Defaults::contains("prefs.pending"));
}

TEST_F(PrefsTest, RetiringKeepsWhatChangedWhileTheQueueWasSent) {
  Prefs::queue({{"size", "l"}, {"theme", "ink"}});
  json sent = Prefs::pending();
  Prefs::queue({{"size", "s"}});  // a change made while the request was under way

  // An entry goes only if its value is still the one sent. "theme" is still "ink" and goes; "size"
  // was sent as "l" but is now "s" and stays.
  Prefs::retire(sent);
  EXPECT_EQ(Prefs::pending(), (json{{"size", "s"}}));
  Prefs::retire(Prefs::pending());
  EXPECT_FALSE(Defaults::contains("prefs.pending"));
}

}  // namespace
}  // namespace tvn
