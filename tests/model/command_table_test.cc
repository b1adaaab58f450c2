/*
 * Checks how a command file is accepted or refused, how its surface lists are cleaned for a
 * language, and how key bindings turn into GTK accelerators and display texts. Helpers build a
 * small valid file as JSON, which tests spoil or extend and then give to parse as text or to load
 * through a temporary folder. A file refused by load leaves an empty table and one diagnostic
 * line, which is caught by a sink that must be in place before the call. The last tests read the
 * program's own resource folder and hold its table to the dispatch list, the shortcut sheet and
 * the translations.
 */
#include "model/command_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "../common/temp_home_fixture.h"
#include "base/app_info.h"
#include "base/diag.h"
#include "model/l10n.h"

namespace tvn {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// Every surface list, so a test can check that all eleven are treated alike.
std::vector<const Ids*> allLists(const MacSurfaces& s) {
  // The pointers lead into the given surfaces, so the table that owns them must outlive the
  // result.
  const auto& m = s.menubar;
  return {&m.file,  &m.format, &m.pencil, &m.write,   &m.view, &m.help,
          &s.title, &s.share,  &s.more,   &s.palette, &s.keys};
}

// Puts the same list on the six menus and the five other surfaces. All of them are written because
// a file that lacks one is refused.
json surfacesWith(const Ids& list) {
  json menubar;
  for (const char* key : {"file", "format", "pencil", "write", "view", "help"}) {
    menubar[key] = list;
  }
  json surfaces{{"menubar", menubar}};
  for (const char* key : {"title", "share", "more", "palette", "keys"}) surfaces[key] = list;
  return surfaces;
}

// Entries in extra replace the defaults: {"label", "second"} takes the place of "cmd." plus the
// id. The hint is written even when false, since a command without one is refused.
json command(const std::string& id, json extra = json::object()) {
  json cmd{{"id", id}, {"label", "cmd." + id}, {"hint", false}};
  cmd.update(extra);
  return cmd;
}

// Tests that spoil a command change the one at index 1, so this file must keep at least two.
json validFile() {
  return json{{"commands", json::array({command("a", {{"keys", "mod+a"}}), command("b")})},
              {"surfaces", surfacesWith({"a", "-", "b"})}};
}

// Collects the diagnostic lines written while it lives.
class DiagLines {
 public:
  DiagLines() {
    // The sink being replaced is kept so that the destructor can put it back; otherwise later
    // lines would go to a destroyed object.
    previous_ = setDiagSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~DiagLines() { setDiagSink(std::move(previous_)); }
  std::vector<std::string> lines;

 private:
  DiagSink previous_;
};

class CommandTableFile : public TempHome {
 protected:
  // Must match the path that load builds below the root it is given, as the expected diagnostic
  // line quotes it in full.
  std::filesystem::path file() const { return root() / "i18n" / "commands.json"; }

  void write(const std::string& text) {
    std::filesystem::create_directories(file().parent_path());
    // Opening truncates the file, so each case replaces the one before. The temporary stream
    // closes at the end of the statement, and the text is on disk before load reads it.
    std::ofstream(file(), std::ios::binary) << text;
  }
};

// The valid file defines "a", so finding nothing under that id shows that no part of a refused
// file was kept.
void expectEmpty(const CommandTable& table) {
  EXPECT_TRUE(table.file().commands.empty());
  for (const Ids* list : allLists(table.surfaces())) EXPECT_TRUE(list->empty());
  EXPECT_EQ(table.byId("a"), nullptr);
}

TEST_F(CommandTableFile, OneBadEntryRejectsTheWholeFileWithOneLine) {
  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
  };
  auto cmds = [](json& f) -> json& { return f["commands"]; };
  const Case cases[] = {
      {"top level is an array", [](json& f) { f = json::array({f}); }},
      {"no commands", [](json& f) { f.erase("commands"); }},
      {"no surfaces", [](json& f) { f.erase("surfaces"); }},
      {"commands is an object", [](json& f) { f["commands"] = json::object(); }},
      {"commands is null", [](json& f) { f["commands"] = nullptr; }},
      {"a command is a string", [&](json& f) { cmds(f).push_back("c"); }},
      {"no hint", [&](json& f) { cmds(f)[1].erase("hint"); }},
      {"hint is null", [&](json& f) { cmds(f)[1]["hint"] = nullptr; }},
      {"hint is a string", [&](json& f) { cmds(f)[1]["hint"] = "true"; }},
      {"hint is a number", [&](json& f) { cmds(f)[1]["hint"] = 0; }},
      {"no id", [&](json& f) { cmds(f)[1].erase("id"); }},
      {"id is a number", [&](json& f) { cmds(f)[1]["id"] = 7; }},
      {"label is null", [&](json& f) { cmds(f)[1]["label"] = nullptr; }},
      {"Label in another case",
       [&](json& f) {
         // Key names are compared with their case, so "Label" counts as unknown and the required
         // "label" as missing.
         cmds(f)[1].erase("label");
         cmds(f)[1]["Label"] = "x";
       }},
      {"alt is a number", [&](json& f) { cmds(f)[1]["alt"] = 1; }},
      {"keys is a list",
       [&](json& f) {
         cmds(f)[1]["keys"] = json::array({"mod", "k"});
       }},
      {"keysText is a flag", [&](json& f) { cmds(f)[1]["keysText"] = true; }},
      {"locales is a text", [&](json& f) { cmds(f)[1]["locales"] = "en"; }},
      {"locales holds a number",
       [&](json& f) {
         // One wrong element is enough to refuse the file, even though "en" before it is valid.
         cmds(f)[1]["locales"] = json::array({"en", 1});
       }},
      {"surfaces is a list", [](json& f) { f["surfaces"] = json::array(); }},
      {"no menubar", [](json& f) { f["surfaces"].erase("menubar"); }},
      {"menubar is a list", [](json& f) { f["surfaces"]["menubar"] = json::array(); }},
      {"no help menu", [](json& f) { f["surfaces"]["menubar"].erase("help"); }},
      {"no keys surface", [](json& f) { f["surfaces"].erase("keys"); }},
      {"a surface is null", [](json& f) { f["surfaces"]["palette"] = nullptr; }},
      {"a surface holds a number", [](json& f) { f["surfaces"]["title"].push_back(3); }},
      {"a menu holds null", [](json& f) { f["surfaces"]["menubar"]["view"].push_back(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh valid file, so its single change is the only reason for the
    // refusal.
    json spoilt = validFile();
    c.spoil(spoilt);
    write(spoilt.dump());
    DiagLines diag;
    expectEmpty(CommandTable::load(root(), "en"));
    // Comparing the whole list also proves that no second line was written.
    EXPECT_EQ(diag.lines, Ids{"[tvn] commands.json is missing or invalid: " + file().string()});
  }
}

TEST_F(CommandTableFile, MissingMalformedAndUnreadableFilesGiveTheSameLine) {
  const std::string line = "[tvn] commands.json is missing or invalid: " + file().string();
  {
    // Nothing has been written yet, so this block covers the missing file.
    DiagLines diag;
    expectEmpty(CommandTable::load(root(), "en"));
    EXPECT_EQ(diag.lines, Ids{line});
  }
  // In order: an empty file, one cut short, a trailing comma, bytes that are not UTF-8, and valid
  // JSON that is not an object.
  for (const std::string text : {"", "{", "{\"commands\": [], }", "\xff\xfe{}", "null"}) {
    write(text);
    DiagLines diag;
    expectEmpty(CommandTable::load(root(), "en"));
    EXPECT_EQ(diag.lines, Ids{line}) << text;
  }
  // The file from the last case must go first, or the folder could not be created under its name.
  std::filesystem::remove(file());
  std::filesystem::create_directory(file());  // a folder where the file should be
  DiagLines diag;
  expectEmpty(CommandTable::load(root(), "en"));
  EXPECT_EQ(diag.lines, Ids{line});
}

TEST_F(CommandTableFile, AValidFileLoadsWithoutALine) {
  write(validFile().dump());
  DiagLines diag;
  auto table = CommandTable::load(root(), "en");
  EXPECT_TRUE(diag.lines.empty());
  ASSERT_EQ(table.file().commands.size(), 2u);
  EXPECT_EQ(table.surfaces().keys, (Ids{"a", "-", "b"}));
}

TEST(CommandTableReader, OptionalKeysMayBeNullOrMissingAndUnknownKeysAreIgnored) {
  json file = validFile();
  file["version"] = 3;
  // The number in this list would refuse a file if it stood in a known surface. Here it shows that
  // unknown surfaces are not even checked.
  file["surfaces"]["dock"] = json::array({1});
  file["surfaces"]["menubar"]["window"] = "x";
  file["commands"] = json::array({
      command("a", {{"alt", nullptr},
                    {"keys", nullptr},
                    {"keysText", nullptr},
                    {"locales", nullptr},
                    {"icon", 12}}),
      command("b", {{"alt", "cmd.b.on"},
                    {"keys", "mod+b"},
                    {"keysText", "B!"},
                    {"hint", true},
                    {"locales", json::array({"en", "ja"})}}),
  });
  auto table = CommandTable::parse(file.dump(), "en");
  ASSERT_TRUE(table);
  // Null and missing come to the same: the optional fields stay unset and the hint stays false.
  EXPECT_EQ(table->file().commands[0], (Cmd{.id = "a", .label = "cmd.a"}));
  EXPECT_EQ(table->file().commands[1], (Cmd{.id = "b",
                                            .label = "cmd.b",
                                            .alt = "cmd.b.on",
                                            .keys = "mod+b",
                                            .keysText = "B!",
                                            .hint = true,
                                            .locales = Ids{"en", "ja"}}));
}

TEST(CommandTableSurfaces, CleaningDropsStraySeparatorsAndCommandsHiddenInTheLanguage) {
  struct Case {
    const char* what;
    Ids list;
    std::optional<Ids> xLocales;  // locales of the command "x"
    const char* locale;
    Ids expected;
  };
  // Separators are judged after hidden commands are gone. With "x" hidden, a - x - b becomes a - -
  // b and then a - b, while x - a becomes - a and then just a.
  const Case cases[] = {
      {"leading, doubled, trailing", {"-", "a", "-", "-", "b", "-"}, {}, "en", {"a", "-", "b"}},
      {"only separators", {"-", "-", "-"}, {}, "en", {}},
      {"empty", {}, {}, "en", {}},
      {"hidden in en", {"a", "-", "x", "-", "b"}, Ids{"zh"}, "en", {"a", "-", "b"}},
      {"shown in zh", {"a", "-", "x", "-", "b"}, Ids{"zh"}, "zh", {"a", "-", "x", "-", "b"}},
      {"hidden at the start", {"x", "-", "a"}, Ids{"zh"}, "ja", {"a"}},
      {"hidden at the end", {"a", "-", "x"}, Ids{"zh"}, "es", {"a"}},
      {"codes compared exactly", {"a", "x"}, Ids{"ZH", "zh-Hans"}, "zh", {"a"}},
      {"no locales: everywhere", {"a", "x"}, std::nullopt, "ja", {"a", "x"}},
      {"empty locales: nowhere", {"a", "-", "x", "-", "b"}, Ids{}, "zh", {"a", "-", "b"}},
      {"unknown ids stay", {"a", "nope", "-", "b"}, {}, "en", {"a", "nope", "-", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json x = command("x");
    // An unset value leaves the key out and shows the command everywhere, while an empty list is
    // written as [] and hides it everywhere.
    if (c.xLocales) x["locales"] = *c.xLocales;
    json file{{"commands", json::array({command("a"), command("b"), x})},
              {"surfaces", surfacesWith(c.list)}};
    auto table = CommandTable::parse(file.dump(), c.locale);
    ASSERT_TRUE(table);
    // The same list was put on all eleven surfaces, so one expectation covers them all.
    for (const Ids* list : allLists(table->surfaces())) EXPECT_EQ(*list, c.expected);
    // Hidden or not, the command is still there to run and to look up.
    EXPECT_EQ(table->file().commands.size(), 3u);
    ASSERT_NE(table->byId("x"), nullptr);
  }
}

TEST(CommandTableById, TheFirstOfCommandsSharingAnIdWinsEverywhere) {
  // Only the first "x" is limited to "zh". If the second one decided, "x" would stay on the
  // surfaces in English.
  json file{{"commands", json::array({
                             command("a"),
                             command("x", {{"keys", "mod+1"}, {"locales", json::array({"zh"})}}),
                             command("x", {{"label", "second"}, {"keys", "mod+2"}}),
                         })},
            {"surfaces", surfacesWith({"a", "x"})}};
  auto table = CommandTable::parse(file.dump(), "en");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->file().commands.size(), 3u);  // every decoded command is kept
  const Cmd* x = table->byId("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->label, "cmd.x");
  EXPECT_EQ(x->accelerator(), "<Control>1");
  EXPECT_EQ(table->surfaces().title, Ids{"a"});  // hidden by the first one's locales
  EXPECT_EQ(table->byId("a")->label, "cmd.a");
  EXPECT_EQ(table->byId("nope"), nullptr);
  EXPECT_EQ(table->byId(""), nullptr);
}

TEST(CmdKeys, BindingsGiveGtkAcceleratorsAndShortcutTexts) {
  struct Case {
    std::optional<std::string> keys;
    std::optional<std::string> accelerator;
    std::string display;
  };
  // The order of the modifiers does not follow the input: accelerators use Control, Alt, Shift and
  // display texts Shift, Ctrl, Alt. The last word is the key, so "mod+" ends in an empty one and
  // gives neither.
  const Case cases[] = {
      {"mod+shift+k", "<Control><Shift>k", "Shift+Ctrl+K"},
      {"ctrl+alt+shift+mod+k", "<Control><Alt><Shift>k", "Shift+Ctrl+Alt+K"},
      {"shift+alt+k", "<Alt><Shift>k", "Shift+Alt+K"},
      {"mod+ctrl+k", "<Control>k", "Ctrl+K"},  // both name Control on Linux
      {"mod+enter", "<Control>Return", "Ctrl+Enter"},
      {"k", "k", "K"},
      {"mod+K", "<Control>k", "Ctrl+K"},  // an upper-case letter does not add Shift
      {"mod+.", "<Control>period", "Ctrl+."},
      {"mod+/", "<Control>slash", "Ctrl+/"},
      {"alt+[", "<Alt>bracketleft", "Alt+["},
      {"mod+1", "<Control>1", "Ctrl+1"},
      {"mod++k", "<Control>k", "Ctrl+K"},         // an empty word is ignored
      {"cmd+shift+k", "<Shift>k", "Shift+K"},     // so is an unknown one
      {"Shift+option+k", "k", "K"},               // words are compared exactly
      {"mod+space", std::nullopt, "Ctrl+SPACE"},  // long names are shown, never bound
      {"alt+é", std::nullopt, "Alt+É"},           // GTK has no plain name for it
      {"mod+", std::nullopt, ""},
      {"mod+shift++", std::nullopt, ""},
      {"+", std::nullopt, ""},
      {"", std::nullopt, ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // The hint is left false here, because a hint command would have no accelerator whatever its
    // keys.
    Cmd cmd{.id = "a", .label = "a", .keys = c.keys};
    SCOPED_TRACE(c.keys.value_or("(none)"));
    EXPECT_EQ(cmd.accelerator(), c.accelerator);
    EXPECT_EQ(cmd.keysDisplay(), c.display);
  }
}

TEST(CmdKeys, HintCommandsAreShownButNeverBoundAndKeysTextWinsTheDisplay) {
  Cmd hint{.id = "a", .label = "a", .keys = "mod+shift+k", .hint = true};
  EXPECT_EQ(hint.accelerator(), std::nullopt);
  EXPECT_EQ(hint.keysDisplay(), "Shift+Ctrl+K");

  // The text replaces only what is shown; the accelerator still comes from the keys.
  Cmd text{.id = "a", .label = "a", .keys = "mod+j", .keysText = "Ctrl+J, J"};
  EXPECT_EQ(text.accelerator(), "<Control>j");
  EXPECT_EQ(text.keysDisplay(), "Ctrl+J, J");

  Cmd textOnly{.id = "a", .label = "a", .keysText = ""};
  EXPECT_EQ(textOnly.accelerator(), std::nullopt);
  EXPECT_EQ(textOnly.keysDisplay(), "");
}

// The ids the model's dispatch runs; the shipped table must define every one.
const Ids kDispatched = {
    "pencil.edit",   "pencil.ask",   "pencil.review",  "write.session",   "write.rest",
    "read.aloud",    "read.reader",  "read.outline",   "write.grid",      "write.proof",
    "write.habits",  "doc.new",      "doc.search",     "doc.rename",      "doc.pin",
    "doc.archive",   "doc.folder",   "folder.new",     "doc.history",     "doc.save_version",
    "doc.tidy",      "fmt.text",     "fmt.h1",         "fmt.h2",          "fmt.h3",
    "fmt.bullet",    "fmt.numbered", "fmt.todo",       "fmt.quote",       "fmt.code",
    "doc.duplicate", "doc.trash",    "share.copy_md",  "share.copy_rich", "share.copy_wechat",
    "share.md",      "share.docx",   "share.html",     "share.print",     "view.focus",
    "view.sidebar",  "view.keys",    "help.whats_new", "help.feedback",   "go.drafts",
    "go.log",        "go.templates", "go.settings",
};

TEST(CommandTableIcons, EveryDispatchedCommandButThreeHasAnIcon) {
  const std::set<std::string> without = {"pencil.edit", "doc.search", "view.sidebar"};
  for (const auto& id : kDispatched) {
    // Checked both ways: an icon given to one of the three exceptions fails as well as one missing
    // elsewhere.
    EXPECT_EQ(CommandTable::icon(id).has_value(), !without.contains(id)) << id;
  }
  // The reverse check: an icon whose id is not dispatched fails too, so an entry left over from a
  // removed command is noticed.
  for (const auto& [id, name] : CommandTable::icons()) {
    EXPECT_NE(std::find(kDispatched.begin(), kDispatched.end(), id), kDispatched.end()) << id;
    EXPECT_TRUE(name.ends_with("-symbolic")) << name;
  }
  EXPECT_EQ(CommandTable::icon("doc.pin"), "view-pin-symbolic");
  EXPECT_EQ(CommandTable::icon("nope"), std::nullopt);
}

TEST(ShippedCommandTable, LoadsInEveryLanguageAndCoversTheDispatch) {
  for (const char* locale : {"en", "zh", "ja", "es"}) {
    SCOPED_TRACE(locale);
    // Made anew for each language and before load, so a line is reported under the language that
    // caused it.
    DiagLines diag;
    auto table = CommandTable::load(TVN_RESOURCE_DIR, locale);
    EXPECT_TRUE(diag.lines.empty());
    for (const auto& id : kDispatched) EXPECT_NE(table.byId(id), nullptr) << id;
    // Every listed id names a command: the stand-in has no stray entries.
    for (const Ids* list : allLists(table.surfaces())) {
      EXPECT_FALSE(list->empty());
      for (const auto& id : *list) {
        if (id != "-") {
          EXPECT_NE(table.byId(id), nullptr) << id;
        }
      }
    }
    // Two commands on one accelerator would leave one of them unreachable.
    std::set<std::string> accelerators;
    // This walks all decoded commands, including those hidden in the language, so a hidden command
    // may not share an accelerator either.
    for (const auto& cmd : table.file().commands) {
      if (auto accel = cmd.accelerator()) {
        // The second member of insert's result is false when the set already held the accelerator.
        EXPECT_TRUE(accelerators.insert(*accel).second) << *accel;
      }
    }
    // Without any accelerator the check for duplicates would pass with nothing compared.
    EXPECT_FALSE(accelerators.empty());
  }
}

// The shortcut sheet shows every key the menus bind, and no key of the table takes one that
// typing in the editor page needs: the window's keys come before the page's.
TEST(ShippedCommandTable, TheSheetListsEveryBoundKeyAndNoneTakesATextEditingKey) {
  auto table = CommandTable::load(TVN_RESOURCE_DIR, "en");
  const auto& sheet = table.surfaces().keys;
  // Written exactly as accelerator() writes them, with Control before Shift, because they are
  // compared as text. "<Shift><Control>z" would never match.
  const std::set<std::string> editing = {
      "<Control>a", "<Control>b", "<Control>c", "<Control>i", "<Control>u", "<Control>v",
      "<Control>x", "<Control>y", "<Control>z", "<Control><Shift>z", "<Control><Shift>v",
      "<Control>s", "<Control>grave", "<Control>Return"};
  size_t keyed = 0;
  for (const auto& cmd : table.file().commands) {
    auto accel = cmd.accelerator();
    // Commands without keys, hints, and keys with no GTK name have nothing bound, so they need no
    // place on the sheet.
    if (!accel) continue;
    ++keyed;
    EXPECT_FALSE(editing.contains(*accel)) << cmd.id << " takes " << *accel;
    // The sheet is the one cleaned for English, so a bound command hidden in English would be
    // reported as missing.
    EXPECT_NE(std::find(sheet.begin(), sheet.end(), cmd.id), sheet.end())
        << cmd.id << " (" << cmd.keysDisplay() << ") is missing from the sheet";
  }
  // Guards against a table with few or no bindings, for which the checks above would say little.
  EXPECT_GT(keyed, 4u);
  // Nor does the sheet show a key that nothing binds.
  for (const auto& id : sheet) {
    if (id != "-") {
      // This also keeps hint commands off the sheet, since they have no accelerator.
      EXPECT_TRUE(table.byId(id) && table.byId(id)->accelerator()) << id;
    }
  }
}

TEST(ShippedCommandTable, EveryTitleKeyIsTranslatedInEveryLanguage) {
  // One load is enough for all languages, since hidden commands stay in the command list and only
  // the surfaces differ.
  auto table = CommandTable::load(TVN_RESOURCE_DIR, "en");
  for (const char* locale : {"en", "zh", "ja", "es"}) {
    SCOPED_TRACE(locale);
    std::ifstream in(std::filesystem::path(TVN_RESOURCE_DIR) / "i18n" /
                     (locale + std::string(".json")));
    json translations = json::parse(in, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a missing or malformed file gives a discarded value, which is not an
    // object. The assertion then ends the whole test, so later languages are not checked.
    ASSERT_TRUE(translations.is_object());
    for (const auto& cmd : table.file().commands) {
      // The second title is optional and is skipped when unset.
      for (const auto& key : {std::optional(cmd.label), cmd.alt}) {
        if (key) {
          // The key must be known to exist before the result of find is read, so the order of the
          // two conditions matters.
          EXPECT_TRUE(translations.contains(*key) && (*translations.find(*key)).is_string())
              << *key;
        }
      }
    }
  }
}

// The table is made at its first use in the process. The test runs in a process of its own,
// where no earlier test has made it in another language.
TEST(ShippedCommandTable, TheProcessTableIsLoadedOnceInTheInterfaceLanguage) {
  // This style runs the test program again for the child instead of going on from a plain fork,
  // which would inherit a table already made here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its standard error, which is matched against the last argument, and
  // ends with exit(0). Its changes of language do not reach this process. The table is first asked
  // for under "zh", so after the switch to "en" it must have the same address and still hold the
  // Chinese commands.
  EXPECT_EXIT(
      {
        L10n::use("zh");
        const CommandTable& first = CommandTable::shared();
        L10n::use("en");
        const bool once = &CommandTable::shared() == &first;
        // WeChat copying is offered only to Chinese users; the table kept the first language.
        const auto& share = first.surfaces().share;
        const bool wechat =
            std::find(share.begin(), share.end(), "share.copy_wechat") != share.end();
        const bool chinese =
            first.file() == CommandTable::load(AppInfo::resourceDir(), "zh").file();
        std::fprintf(stderr, "once %d, wechat %d, chinese %d\n", once, wechat, chinese);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "once 1, wechat 1, chinese 1\n");
}

}  // namespace
}  // namespace tvn
