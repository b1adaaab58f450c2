// The template catalogue: the file read strictly (one bad entry empties it), a missing file,
// the language filter and the groups, the choices of a select, the definition the editor
// page gets, and the catalogue this build ships against its four translation tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "../common/temp_home.h"
#include "model/l10n.h"
#include "model/starter.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// TVN_SOURCE_DIR must be defined by the build. The shipped catalogue and its tables are read below
// this folder, so the last test needs the source tree at run time.
const fs::path kSource = TVN_SOURCE_DIR;

// A catalogue of one group and one template whose template is changed by `edit`.
std::string withStarter(const std::function<void(Json&)>& edit) {
  // In nlohmann braces, a list whose items are all pairs starting with a string becomes an object,
  // and other lists become arrays. So `fields` is an array holding one object, and `opts` is the
  // array ["tone"]. Keep this base valid: every refusal case built on it changes one thing and
  // relies on the rest being accepted.
  Json starter = {{"slug", "essay"},
                  {"group", "write"},
                  {"fields", {{{"key", "topic"}, {"type", "text"}, {"required", true}}}},
                  {"opts", {"tone"}}};
  edit(starter);
  return Json{{"groups", {"write"}}, {"starters", {starter}}}.dump();
}

// The input also carries keys that the result has no place for, "version" at the top and "hint" in
// a field, so unknown keys must be ignored, not refused. The null "except" and the lists missing
// from "minutes" must both come out as no list.
TEST(StarterCatalogue, ReadsEveryKeyOfAGoodFile) {
  auto file = StarterCatalogue::parse(R"({
    "groups": ["write", "work"], "version": 3,
    "starters": [
      {"slug": "essay", "group": "write", "locales": ["en", "es"], "except": null,
       "fields": [{"key": "topic", "type": "text", "required": true, "hint": 1},
                  {"key": "audience", "type": "select", "required": false}],
       "opts": ["tone", "length"]},
      {"slug": "minutes", "group": "work", "fields": [], "opts": []}
    ]})");
  // This has to stop the test, because dereferencing an empty result below would be undefined.
  ASSERT_TRUE(file);
  StarterCatalogue::File expected{{"write", "work"},
                                  {Starter{"essay",
                                           "write",
                                           std::vector<std::string>{"en", "es"},
                                           std::nullopt,
                                           {{"topic", "text", true}, {"audience", "select", false}},
                                           {"tone", "length"}},
                                   Starter{.slug = "minutes", .group = "work"}}};
  EXPECT_EQ(*file, expected);
}

TEST(StarterCatalogue, OneBadEntryRefusesTheWholeFile) {
  struct Case {
    const char* what;
    std::string text;
  };
  // These helpers return edits that run later, inside withStarter, so they capture by value: the
  // parameters are gone by then. The keys are string literals, so copying the pointer is enough.
  auto drop = [](const char* key) { return [key](Json& s) { s.erase(key); }; };
  auto set = [](const char* key, Json value) { return [key, value](Json& s) { s[key] = value; }; };
  // Changes the first field only and relies on the base template having one. For example,
  // setField("required", 1) leaves key and type intact and turns only the Boolean into a number.
  auto setField = [](const char* key, Json value) {
    return [key, value](Json& s) { s["fields"][0][key] = value; };
  };
  // The cases fall into three sorts: broken outer structure, a missing or null required key, and a
  // value of the wrong type. Nothing is converted: 1 and "true" are both refused for `required`.
  // One bad item inside a list, such as ["tone", 1], is enough to refuse the file.
  const Case cases[] = {
      {"not JSON", "{\"groups\": ["},
      {"an array at the top", "[]"},
      {"no groups", R"({"starters": []})"},
      {"no starters", R"({"groups": []})"},
      {"null starters", R"({"groups": [], "starters": null})"},
      {"a group that is no text", R"({"groups": ["a", 2], "starters": []})"},
      {"starters as an object", R"({"groups": [], "starters": {}})"},
      {"a starter that is no object", R"({"groups": [], "starters": ["essay"]})"},
      {"no opts", withStarter(drop("opts"))},
      {"null opts", withStarter(set("opts", nullptr))},
      {"no fields", withStarter(drop("fields"))},
      {"no slug", withStarter(drop("slug"))},
      {"a numeric slug", withStarter(set("slug", 7))},
      {"no group", withStarter(drop("group"))},
      {"locales as one text", withStarter(set("locales", "en"))},
      {"a locale that is no text", withStarter(set("locales", Json{"en", nullptr}))},
      {"except as a number", withStarter(set("except", 1))},
      {"an option that is no text", withStarter(set("opts", Json{"tone", 1}))},
      {"a field without required", withStarter([](Json& s) { s["fields"][0].erase("required"); })},
      {"required as a number", withStarter(setField("required", 1))},
      {"required as text", withStarter(setField("required", "true"))},
      {"a field without type", withStarter([](Json& s) { s["fields"][0].erase("type"); })},
      {"a field key that is null", withStarter(setField("key", nullptr))},
      {"a field that is no object", withStarter(set("fields", Json{"topic"}))},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(StarterCatalogue::parse(c.text)) << c.what;
  }
  // The same template unchanged is read: the cases above fail for their one fault.
  EXPECT_TRUE(StarterCatalogue::parse(withStarter([](Json&) {})));
  // Null counts as absent for the optional language lists, while a null `opts` is refused above
  // because that key is required.
  EXPECT_TRUE(StarterCatalogue::parse(withStarter(set("locales", nullptr))));
}

// Unlike parse, load has no failure result: whatever goes wrong, the caller gets a File equal to a
// default one. The steps share one path and build on each other, so their order matters.
TEST(StarterCatalogue, AFileThatCannotBeReadGivesTheEmptyCatalogue) {
  testing::TempHome home;
  const fs::path resources = home.root() / "resources";
  EXPECT_EQ(StarterCatalogue::load(resources), StarterCatalogue::File{}) << "no folder";
  // On POSIX systems a folder can be opened for reading and fails only when it is read, so a
  // successful open proves nothing. The call also creates `i18n`, which the writes below need.
  fs::create_directories(resources / "i18n" / "starters.json");  // a folder in its place
  EXPECT_EQ(StarterCatalogue::load(resources), StarterCatalogue::File{});
  // The folder has to go before a file of the same name can be written. The remove works because
  // it is empty, and it leaves `i18n` in place.
  fs::remove(resources / "i18n" / "starters.json");

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next load. Opening it truncates, so the second write fully replaces the first.
  auto write = [&](const std::string& text) {
    std::ofstream(resources / "i18n" / "starters.json") << text;
  };
  write(withStarter([](Json& s) { s.erase("opts"); }));
  EXPECT_EQ(StarterCatalogue::load(resources), StarterCatalogue::File{}) << "a bad starter";
  write(withStarter([](Json&) {}));
  // The same path was refused a moment ago, so this also shows that an earlier failure does not
  // stick.
  auto file = StarterCatalogue::load(resources);
  ASSERT_EQ(file.starters.size(), 1u);
  EXPECT_EQ(file.starters[0].slug, "essay");
  EXPECT_TRUE(StarterCatalogue::arrange(StarterCatalogue::File{}, "en").empty());
}

// A language is offered when it passes both lists: `locales` is absent or contains it, and
// `except` is absent or does not contain it.
TEST(StarterCatalogue, TheLanguageFilter) {
  using List = std::optional<std::vector<std::string>>;
  struct Case {
    const char* what;
    List locales, except;
    std::set<std::string> offeredIn;  // of en, es, ja, zh
  };
  // An absent list and an empty one differ for `locales`: absent means everywhere, empty means
  // nowhere. The empty vector is spelled out because List{} would mean no list. In "listed in
  // both", `locales` lets en and es through and `except` then removes es, which leaves en. "ja "
  // with its trailing space does not match "ja".
  const Case cases[] = {
      {"no lists", std::nullopt, std::nullopt, {"en", "es", "ja", "zh"}},
      {"an empty locales list", List{std::vector<std::string>{}}, std::nullopt, {}},
      {"some languages", List{{"zh", "ja"}}, std::nullopt, {"ja", "zh"}},
      {"all but one", std::nullopt, List{{"zh"}}, {"en", "es", "ja"}},
      {"an empty except list",
       std::nullopt,
       List{std::vector<std::string>{}},
       {"en", "es", "ja", "zh"}},
      {"listed in both", List{{"en", "es"}}, List{{"es"}}, {"en"}},
      {"codes compared exactly", List{{"EN", "es-ES", "ja "}}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    Starter starter{.slug = "s", .group = "g", .locales = c.locales, .except = c.except};
    // Asks for all four codes in every case, so a language offered by mistake fails just as a
    // missing one does.
    for (const char* code : {"en", "es", "ja", "zh"})
      EXPECT_EQ(starter.offeredIn(code), c.offeredIn.contains(code)) << c.what << " in " << code;
  }
}

TEST(StarterCatalogue, GroupsInFileOrderWithTheirOfferedTemplates) {
  auto starter = [](const char* slug, const char* group,
                    std::optional<std::vector<std::string>> locales = std::nullopt) {
    return Starter{.slug = slug, .group = group, .locales = std::move(locales)};
  };
  // The two orders differ on purpose: essay comes first among the templates, but its group is last
  // in `groups`, so the result must follow `groups`. "stray" names a group that is not listed and
  // "poem" differs from "write" by one capital, so neither may appear for any language.
  const StarterCatalogue::File file{
      {"work", "study", "write"},
      {starter("essay", "write"), starter("minutes", "work"),
       starter("zhou_bao", "work", std::vector<std::string>{"zh"}),
       starter("notes", "study", std::vector<std::string>{"ja"}), starter("story", "write"),
       starter("stray", "unlisted"), starter("poem", "Write")}};
  // Reduces the groups to keys and slugs, keeping both orders, so a comparison covers grouping and
  // sequence without the other template members.
  auto slugs = [](const std::vector<StarterGroup>& groups) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& g : groups) {
      out.push_back({g.key, {}});
      for (const auto& s : g.items) out.back().second.push_back(s.slug);
    }
    return out;
  };
  using Shown = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // Study's only template is offered in Japanese only: elsewhere the group is gone.
  EXPECT_EQ(slugs(StarterCatalogue::arrange(file, "en")),
            (Shown{{"work", {"minutes"}}, {"write", {"essay", "story"}}}));
  // zhou_bao joins its group after minutes, in file order. Study stays hidden because its only
  // template is limited to ja.
  EXPECT_EQ(slugs(StarterCatalogue::arrange(file, "zh")),
            (Shown{{"work", {"minutes", "zhou_bao"}}, {"write", {"essay", "story"}}}));
  // Study returns in the middle, its place in `groups`, not at the end.
  EXPECT_EQ(slugs(StarterCatalogue::arrange(file, "ja")),
            (Shown{{"work", {"minutes"}}, {"study", {"notes"}}, {"write", {"essay", "story"}}}));
}

TEST(StarterCatalogue, TheChoicesOfASelect) {
  struct Case {
    std::string text;
    std::vector<std::string> choices;
  };
  // The first text splits at its four commas into five pieces. Trimming gives "Friends",
  // "Colleagues", "", "Strangers" and "", and dropping the empty ones leaves three. Pieces holding
  // only blanks vanish in the same way, while duplicates are kept.
  const Case cases[] = {
      {" Friends ,\tColleagues\t,, Strangers,", {"Friends", "Colleagues", "Strangers"}},
      {"one", {"one"}},
      {"", {}},
      {" , ,\t", {}},
      {"a,a, a", {"a", "a", "a"}},
      {"line\n, two words ", {"line\n", "two words"}},  // only spaces and tabs are trimmed
      {"友人，同僚, 家族", {"友人，同僚", "家族"}},     // only the ASCII comma splits
  };
  for (const auto& c : cases) EXPECT_EQ(StarterCatalogue::choices(c.text), c.choices) << c.text;
}

TEST(StarterCatalogue, TheDefinitionTheEditorPageGets) {
  // The table is shared state that definition() reads, so it must be installed first. It holds two
  // texts that must not get through, a placeholder for the select "mood" and choices for the
  // textarea "body", and it has no text at all for "size".
  L10n::use("en", R"({
    "tpl.letter.title": "Letter", "tpl.letter.about": "A letter to someone",
    "tpl.letter.to": "To", "tpl.letter.to.ph": "Who gets it",
    "tpl.letter.mood": "Mood", "tpl.letter.mood.ph": "never shown",
    "tpl.letter.mood.options": " Warm,  Formal ,,",
    "tpl.letter.body.options": "a, b"
  })");
  // Only "tone" matches a known option. "Length" differs by its capital and "colour" is unknown,
  // so both are ignored and the result has tone on, length and lang off.
  const Starter letter{.slug = "letter",
                       .group = "write",
                       .fields = {{"to", "text", true},
                                  {"mood", "select", false},
                                  {"body", "textarea", false},
                                  {"size", "select", true}},
                       .opts = {"tone", "Length", "colour"}};
  // A key without a text comes back as the key itself, which is how "body" gets the label
  // tpl.letter.body. Empty lists need Json::array(), since empty braces do not make an array. The
  // order of keys does not affect the comparison.
  const Json expected = {{"slug", "letter"},
                         {"title", "Letter"},
                         {"about", "A letter to someone"},
                         {"fields",
                          {{{"key", "to"},
                            {"type", "text"},
                            {"required", true},
                            {"label", "To"},
                            {"placeholder", "Who gets it"},
                            {"options", Json::array()}},
                           {{"key", "mood"},
                            {"type", "select"},
                            {"required", false},
                            {"label", "Mood"},
                            {"placeholder", ""},
                            {"options", {"Warm", "Formal"}}},
                           // Not a select: no choices even where a text for them exists.
                           {{"key", "body"},
                            {"type", "textarea"},
                            {"required", false},
                            {"label", "tpl.letter.body"},
                            {"placeholder", "tpl.letter.body.ph"},
                            {"options", Json::array()}},
                           // A select without a translation of its choices offers the key itself.
                           {{"key", "size"},
                            {"type", "select"},
                            {"required", true},
                            {"label", "tpl.letter.size"},
                            {"placeholder", ""},
                            {"options", {"tpl.letter.size.options"}}}}},
                         {"opts", {{"tone", true}, {"length", false}, {"lang", false}}}};
  EXPECT_EQ(letter.definition(), expected);

  // Without fields or options the page still gets an array and all three flags, so it need not
  // handle missing keys.
  const Json bare = Starter{.slug = "note"}.definition();
  EXPECT_EQ(bare["title"], "tpl.note.title");
  EXPECT_EQ(bare["fields"], Json::array());
  EXPECT_EQ(bare["opts"], (Json{{"tone", false}, {"length", false}, {"lang", false}}));
  // Must follow the last definition() call, and keeps this table from reaching later tests in the
  // same process. The checks above are EXPECTs, so a failed one still gets here.
  L10n::reset();
}

// A missing file gives an empty text, on which Json::parse throws, so the calling test fails
// instead of going on with an empty table.
Json table(const std::string& language) {
  std::ifstream in(kSource / "resources" / "i18n" / (language + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// The catalogue shipped with this build: read whole, with templates of every kind of field
// and some offered in only some languages, and every text it needs in all four tables.
TEST(StarterCatalogue, TheShippedCatalogueAndItsTexts) {
  // load turns any error into an empty catalogue, so these minimum sizes are what catches an
  // unreadable or refused file. Without them the loops below would have nothing to check.
  auto file = StarterCatalogue::load(kSource / "resources");
  ASSERT_GE(file.groups.size(), 3u);
  ASSERT_GE(file.starters.size(), 8u);
  std::set<std::string> kinds, slugs;
  bool limited = false, excluded = false;
  for (const auto& s : file.starters) {
    EXPECT_TRUE(slugs.insert(s.slug).second) << "two templates named " << s.slug;
    EXPECT_NE(std::find(file.groups.begin(), file.groups.end(), s.group), file.groups.end())
        << s.slug << " is in no listed group";
    for (const auto& f : s.fields) kinds.insert(f.type);
    limited |= s.locales.has_value();
    excluded |= s.except.has_value();
  }
  // Exact equality works both ways: each of the three kinds must be in use, and a fourth kind
  // fails until it is added here.
  EXPECT_EQ(kinds, (std::set<std::string>{"select", "text", "textarea"}));
  EXPECT_TRUE(limited && excluded);

  std::set<std::vector<std::string>> offers;  // the templates of each language
  for (const char* language : {"en", "es", "ja", "zh"}) {
    SCOPED_TRACE(language);
    const Json words = table(language);
    // Checks that a text exists and is not empty, and returns it. A missing key is reported and
    // gives an empty string, so the run goes on and lists further gaps.
    auto has = [&](const std::string& key) {
      auto it = words.find(key);
      EXPECT_TRUE(it != words.end() && it->is_string() && !it->get<std::string>().empty()) << key;
      return it != words.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::vector<std::string> shown;
    // Walks only what this language is offered, so a template limited to ja needs no texts in the
    // other tables.
    for (const auto& group : StarterCatalogue::arrange(file, language)) {
      has("starter.group." + group.key);
      for (const auto& s : group.items) {
        shown.push_back(s.slug);
        has("tpl." + s.slug + ".title");
        has("tpl." + s.slug + ".about");
        for (const auto& f : s.fields) {
          const std::string key = "tpl." + s.slug + "." + f.key;
          has(key);
          // The two kinds need different texts: a select gets an empty placeholder in its
          // definition, so only its choices are required, at least two of them. Other fields need
          // a placeholder instead.
          if (f.type == "select")
            EXPECT_GE(StarterCatalogue::choices(has(key + ".options")).size(), 2u) << key;
          else
            has(key + ".ph");
        }
      }
    }
    offers.insert(shown);
    has("starter.page_lead");
    has("starter.have_draft");
  }
  // Identical lists collapse in the set, so a size of one would mean that the language limits
  // change nothing.
  EXPECT_GT(offers.size(), 1u) << "every language is offered the same templates";
}

}  // namespace
}  // namespace tvn
