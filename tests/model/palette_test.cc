// The command palette without widgets: which commands a query keeps over a command table in
// each language (alternative titles, commands that cannot run), which drafts it finds, the
// selection's moves, the snippet's parts, and what choosing a row does.
#include "model/palette.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/l10n.h"
#include "model_with_page.h"

namespace tvn {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// Parses a hand-written table so the tests don't depend on the app's own commands. The palette
// surface lists "nope", which no command has, and leaves out "a.elsewhere", which shares the label
// "k.new" with "a.new". A search over the whole table instead of the surface would therefore give
// a second row for "draft".
CommandTable smallTable() {
  json commands = json::array({
      {{"id", "a.new"}, {"label", "k.new"}, {"keys", "mod+n"}, {"hint", false}},
      {{"id", "a.pin"}, {"label", "k.pin"}, {"alt", "k.unpin"}, {"hint", false}},
      {{"id", "a.off"}, {"label", "k.off"}, {"hint", false}},
      {{"id", "a.elsewhere"}, {"label", "k.new"}, {"hint", false}},
  });
  json menubar;
  for (const char* key : {"file", "format", "pencil", "write", "view", "help"})
    menubar[key] = json::array();
  // The menus and the other surfaces stay empty, so a row can only come from the palette list set
  // below.
  json surfaces{{"menubar", menubar}};
  for (const char* key : {"title", "share", "more", "keys"}) surfaces[key] = json::array();
  surfaces["palette"] = {"a.new", "a.pin", "nope", "a.off"};
  auto table =
      CommandTable::parse(json{{"commands", commands}, {"surfaces", surfaces}}.dump(), "en");
  // A failed parse is recorded here and the default table is returned, so the caller goes on
  // without reading an empty optional.
  EXPECT_TRUE(table.has_value());
  return table.value_or(CommandTable());
}

// In each language the title of "k.off" shares a word with that of "k.new", so a query for that
// word matches both and the result shows whether the command that cannot run was left out. The
// "k.unpin" titles hold text that the "k.pin" titles lack, which tells the two titles of "a.pin"
// apart.
const std::map<std::string, json> kTitles = {
    {"en",
     {{"k.new", "New Draft"}, {"k.pin", "Pin"}, {"k.unpin", "Unpin"}, {"k.off", "Off Draft"}}},
    {"es",
     {{"k.new", "Índice nuevo"}, {"k.pin", "Fijar"}, {"k.unpin", "Desfijar"}, {"k.off", "Índice"}}},
    {"ja",
     {{"k.new", "新しい下書き"},
      {"k.pin", "ピン留め"},
      {"k.unpin", "ピン留めを外す"},
      {"k.off", "下書き"}}},
    {"zh", {{"k.new", "新建草稿"}, {"k.pin", "置顶"}, {"k.unpin", "取消置顶"}, {"k.off", "草稿"}}},
};

TEST(PaletteCommands, KeepTheRunnableCommandsWhoseTitleHoldsTheQuery) {
  const CommandTable table = smallTable();
  struct Case {
    std::string locale;
    bool pinned;  // the pin command shows its alternative title
    std::string query;
    Ids ids;
  };
  // For "  draft\t" the blanks at the ends are dropped and "draft" is looked for without regard to
  // case. "New Draft" and "Off Draft" both hold it, but "a.off" cannot run, so "a.new" is left.
  // "ÍNDICE" needs the same case folding for letters outside ASCII.
  const Case cases[] = {
      {"en", false, "", {"a.new", "a.pin"}},  // unknown ids and "a.off" (cannot run) never show
      {"en", false, " \t ", {"a.new", "a.pin"}},
      {"en", false, "  draft\t", {"a.new"}},
      {"en", false, "DRAFT", {"a.new"}},
      {"en", false, "pin", {"a.pin"}},
      {"en", false, "unpin", {}},
      {"en", true, "unpin", {"a.pin"}},
      {"en", false, "a.new", {}},    // ids are not searched
      {"en", false, "ctrl", {}},     // nor shortcut texts
      {"en", false, "off", {}},      // a command that cannot run, whatever the query
      {"en", false, "draft\n", {}},  // a line break is part of the query
      {"es", false, "ÍNDICE", {"a.new"}},
      {"es", false, "índice n", {"a.new"}},
      {"es", true, "desfijar", {"a.pin"}},
      {"es", false, "desfijar", {}},
      {"ja", false, "下書き", {"a.new"}},
      {"ja", true, "外す", {"a.pin"}},
      {"zh", false, "草稿", {"a.new"}},
      {"zh", true, "取消", {"a.pin"}},
      {"zh", false, "取消", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale + " \"" + c.query + "\"" + (c.pinned ? " pinned" : ""));
    // The strings must be loaded before the search, because the title callback calls t() while the
    // rows are being filtered.
    L10n::use(c.locale, kTitles.at(c.locale).dump());
    auto canRun = [](std::string_view id) { return id != "a.off"; };
    // The alternative title applies to commands that have one; "a.new" has none and keeps its
    // label even in the pinned cases.
    auto title = [&](const Cmd& cmd) { return t(c.pinned && cmd.alt ? *cmd.alt : cmd.label); };
    Ids ids;
    for (const auto& command :
         Palette::commands(table.surfaces().palette, table, canRun, title, c.query))
      ids.push_back(command.id);
    // Comparing whole lists checks the order too: rows keep the order of the palette surface.
    EXPECT_EQ(ids, c.ids);
  }
  // The language is shared by the whole process, so it is put back for the tests that follow.
  L10n::reset();
}

// Here each command may run, so "a.off" gets a row as well. The surface's four entries give three
// rows, since "nope" names no command.
TEST(PaletteCommands, CarryTheTitleTheShortcutAndAnIcon) {
  const CommandTable table = smallTable();
  L10n::use("en", kTitles.at("en").dump());
  auto all = Palette::commands(
      table.surfaces().palette, table, [](std::string_view) { return true; },
      [](const Cmd& cmd) { return t(cmd.label); }, "");
  // Stops the test before the indexing below could read past the end of a shorter list.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].title, "New Draft");
  EXPECT_EQ(all[0].hint, table.byId("a.new")->keysDisplay());
  // Without this check the comparison above would also pass if both texts were empty.
  EXPECT_FALSE(all[0].hint.empty());
  EXPECT_EQ(all[1].hint, "");
  // No entry in the small table names an icon, yet each row must come with one.
  for (const auto& command : all) EXPECT_FALSE(command.icon.empty()) << command.id;
  L10n::reset();
}

// Going down stops at count - 1, so row 4 of 5 stays at 4, and an empty list gives 0. Going up
// stops at 0, where subtracting one from an unsigned index would wrap round to a huge value.
TEST(PaletteMoves, StayWithinTheList) {
  struct Case {
    std::size_t index, count, down, up;
  };
  for (const Case c :
       {Case{0, 0, 0, 0}, Case{0, 1, 0, 0}, Case{0, 5, 1, 0}, Case{3, 5, 4, 2}, Case{4, 5, 4, 3}}) {
    EXPECT_EQ(Palette::down(c.index, c.count), c.down) << c.index << " of " << c.count;
    EXPECT_EQ(Palette::up(c.index), c.up) << c.index;
  }
}

// \x02 opens the marked word and \x03 closes it. The parts are the text before, the marked text,
// the text after, and whether an opening mark was found at all.
TEST(PaletteSnippet, SplitsAtTheFirstMarks) {
  using S = Palette::Snippet;
  struct Case {
    std::string text;
    S parts;
  };
  // Without a closing mark the rest of the text counts as marked. A closing mark ahead of the
  // first opening one is plain text, and later pairs stay unsplit in the last part. When adding
  // cases, note that a hex escape swallows following hex digits: a marked word starting with a to
  // f needs its literal split after \x02.
  const Case cases[] = {
      {"plain text", {"plain text", "", "", false}},
      {"", {"", "", "", false}},
      {"a \x02word\x03 b", {"a ", "word", " b", true}},
      {"\x02word\x03", {"", "word", "", true}},
      {"a \x02open to the end", {"a ", "open to the end", "", true}},
      {"a \x02one\x03 b \x02two\x03 c", {"a ", "one", " b \x02two\x03 c", true}},
      {"stray \x03 then \x02x\x03", {"stray \x03 then ", "x", "", true}},
  };
  for (const auto& c : cases) EXPECT_EQ(Palette::split(c.text), c.parts) << c.text;
}

// Runs the palette against a model whose page records the calls made to it, so tests can check
// both the model's state and what the page was told.
class PaletteModel : public testing::ModelWithPage {
 protected:
  // The language is in use before the base set-up and is dropped after the base tear-down, so it
  // covers whatever the base does in between.
  void SetUp() override {
    L10n::use("en");
    ModelWithPage::SetUp();
  }
  void TearDown() override {
    ModelWithPage::TearDown();
    L10n::reset();
  }

  // A stored draft, the newest.
  std::string addDraft(const std::string& title, const std::string& text) {
    const std::string uid = Store::newUid();
    // The draft goes straight into the store, so the library must reload its list before the draft
    // can show up there.
    model_->store->saveDoc(uid, title, Bytes{1}, 1, 1, text, 1, std::nullopt, false);
    model_->library.reloadList();
    return uid;
  }

  Ids commandIds(const std::string& query) {
    Ids ids;
    for (const auto& c : Palette::commands(*model_, query)) ids.push_back(c.id);
    return ids;
  }

  // Looks for one id, so a test can ignore which other commands the real table offers.
  static bool holds(const Ids& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
};

TEST_F(PaletteModel, AnEmptyQueryListsTheNewestDraftsAndAQueryTheFoundOnes) {
  std::vector<std::string> uids;
  for (int i = 0; i < 8; ++i)
    uids.push_back(addDraft("Note " + std::to_string(i), "apples and pears " + std::to_string(i)));
  // The newest draft is the one trashed: if trashed drafts were not left out, it would head the
  // recent list. Seven live drafts remain.
  model_->library.trash(uids[7]);
  for (const char* blank : {"", "  ", "\t"}) {
    auto hits = Palette::hits(*model_, blank);
    ASSERT_EQ(hits.size(), Palette::kRecentLimit) << "\"" << blank << "\"";
    const auto live = model_->library.liveDocs();
    for (std::size_t i = 0; i < hits.size(); ++i) {
      // Recent rows follow the library's own order and, with no match to show, carry an empty
      // snippet.
      EXPECT_EQ(hits[i].row.uid, live[i].uid);
      EXPECT_EQ(hits[i].snippet, "");
    }
    for (const auto& hit : hits) EXPECT_NE(hit.row.uid, uids[7]) << "trashed";
  }
  auto found = Palette::hits(*model_, "  pears ");
  EXPECT_EQ(found.size(), 7u);
  for (const auto& hit : found) EXPECT_NE(hit.row.uid, uids[7]);
  EXPECT_TRUE(Palette::hits(*model_, "nothing like it").empty());
  // Four more drafts make eleven that hold "pears", enough to reach the limit on found rows; the
  // seven found above were still within it.
  for (int i = 0; i < 4; ++i) addDraft("More", "pears again");
  EXPECT_EQ(Palette::hits(*model_, "pears").size(), std::size_t(Palette::kFoundLimit));
}

TEST_F(PaletteModel, CommandsFollowWhatCanRunAndTheirTitlesNow) {
  auto& nav = model_->navigation;
  // A new draft never saved: nothing to pin; the editor's commands are there.
  auto ids = commandIds("");
  EXPECT_TRUE(holds(ids, "fmt.h1"));
  EXPECT_FALSE(holds(ids, "doc.pin"));

  const std::string uid = addDraft("Stored", "text");
  nav.open(uid);
  // The draft is not pinned yet, so its command is titled for pinning and "unpin" finds nothing.
  // After setPinned the same command answers to its alternative title.
  EXPECT_EQ(commandIds("unpin"), Ids{});
  EXPECT_TRUE(holds(commandIds("PIN"), "doc.pin"));
  model_->library.setPinned(uid, true);
  EXPECT_EQ(commandIds("unpin"), Ids{"doc.pin"});

  // Away from the editor, commands that act on the open draft drop out, and a query cannot bring
  // them back, as "heading" shows.
  nav.route = Route::drafts;
  ids = commandIds("");
  EXPECT_FALSE(holds(ids, "fmt.h1"));
  EXPECT_FALSE(holds(ids, "doc.pin"));
  EXPECT_TRUE(holds(ids, "go.log"));
  EXPECT_EQ(commandIds("heading"), Ids{});
}

TEST_F(PaletteModel, ChoosingARowClosesThePaletteThenOpensOrRuns) {
  auto& nav = model_->navigation;
  addDraft("First", "one");
  addDraft("Second", "two");
  const auto live = model_->library.liveDocs();
  ASSERT_EQ(live.size(), 2u);
  // The live list runs from newest to oldest, so the draft added last comes first.
  const std::string first = live[1].uid, second = live[0].uid;
  nav.open(first);
  // Forgets the calls made while opening the draft, so the first call seen below comes from
  // choosing the row.
  page_->calls.clear();

  // Row 0 of the empty query: the newest draft, after the focus went back to the editor.
  nav.showPalette = true;
  Palette::run(*model_, "", 0);
  EXPECT_FALSE(nav.showPalette());
  EXPECT_EQ(nav.currentUid(), second);
  ASSERT_FALSE(page_->calls.empty());
  EXPECT_EQ(page_->calls.front().name, "focus");

  nav.showPalette = true;
  Palette::run(*model_, "", 1);
  EXPECT_EQ(nav.currentUid(), first);

  // A command's row comes after the drafts found.
  const std::string query = "log";
  // Drafts and commands share one row index. With 2 drafts found and "go.log" third among the
  // commands, its row would be 2 + 2 = 4. Working it out from the same two searches keeps the test
  // right when other rows match.
  const auto hits = Palette::hits(*model_, query);
  const auto commands = Palette::commands(*model_, query);
  auto at = std::find_if(commands.begin(), commands.end(),
                         [](const PaletteCommand& c) { return c.id == "go.log"; });
  // Without a match, the offset below would point past the last command.
  ASSERT_NE(at, commands.end());
  nav.showPalette = true;
  Palette::run(*model_, query, hits.size() + (at - commands.begin()));
  EXPECT_FALSE(nav.showPalette());
  EXPECT_EQ(nav.route(), Route::log);

  // Past the end: closed, nothing else; off a draft the editor is not focused.
  page_->calls.clear();
  nav.showPalette = true;
  // Nothing matches this query, so even row 0 lies past the end.
  Palette::run(*model_, "no such thing at all", 0);
  EXPECT_FALSE(nav.showPalette());
  EXPECT_EQ(nav.route(), Route::log);
  EXPECT_TRUE(page_->calls.empty());
}

}  // namespace
}  // namespace tvn
