// The shortcut sheet's groups from the keys list, and where the keyboard goes when it closes.
#include "model/shortcut_sheet.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../common/fake_page.h"
#include "../common/temp_home.h"
#include "account/account.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/keyring_fake.h"

namespace tvn {
namespace {

using nlohmann::json;

// Goes through the real parser, with three commands and every other surface given as an empty
// list, so that only the keys differ between cases.
CommandTable tableWithKeys(const std::vector<std::string>& keys) {
  json commands = json::array();
  for (const char* id : {"x", "y", "z"})
    commands.push_back({{"id", id}, {"label", std::string("cmd.") + id}, {"hint", false}});
  json menubar;
  for (const char* key : {"file", "format", "pencil", "write", "view", "help"})
    menubar[key] = json::array();
  json surfaces{{"menubar", menubar}};
  for (const char* key : {"title", "share", "more", "palette"}) surfaces[key] = json::array();
  surfaces["keys"] = keys;
  auto table =
      CommandTable::parse(json{{"commands", commands}, {"surfaces", surfaces}}.dump(), "en");
  EXPECT_TRUE(table.has_value());
  // An ASSERT cannot be used in a function that returns a value, so a failed parse is reported
  // above and the test goes on with an empty table.
  return table.value_or(CommandTable());
}

// The groups hold pointers to commands; their ids are copied out so that groups can be compared by
// value and printed.
std::vector<std::vector<std::string>> ids(const std::vector<std::vector<const Cmd*>>& groups) {
  std::vector<std::vector<std::string>> out;
  for (const auto& group : groups) {
    auto& line = out.emplace_back();
    for (const Cmd* command : group) line.push_back(command->id);
  }
  return out;
}

TEST(ShortcutGroups, SplitAtSeparatorsAndDropWhatIsEmpty) {
  using Groups = std::vector<std::vector<std::string>>;
  struct Case {
    std::vector<std::string> keys;
    Groups groups;
  };
  // "-" divides groups and ids without a command are left out. A group left with nothing vanishes
  // together with its separator, so the result holds no empty group.
  const Case cases[] = {
      {{"x", "-", "-", "y", "-"}, {{"x"}, {"y"}}},
      {{"-", "x", "y", "-", "z"}, {{"x", "y"}, {"z"}}},
      {{"x", "-", "nope", "gone", "-", "z"}, {{"x"}, {"z"}}},  // no gap for an unknown group
      {{"nope", "x"}, {{"x"}}},
      {{"-", "-"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json(c.keys).dump());
    auto table = tableWithKeys(c.keys);
    EXPECT_EQ(ids(shortcutGroups(table.surfaces().keys, table)), c.groups);
  }
}

TEST(ShortcutGroups, TheShippedTableListsEveryKnownCommandOfItsSurface) {
  const auto& table = CommandTable::shared();
  size_t listed = 0, known = 0;
  for (const auto& group : shortcutGroups(table.surfaces().keys, table)) listed += group.size();
  for (const auto& id : table.surfaces().keys)
    if (id != "-" && table.byId(id)) ++known;
  // Without this the comparison below would also pass for a table that lists no keys.
  EXPECT_GT(known, 0u);
  EXPECT_EQ(listed, known);
}

class ShortcutsClose : public ::testing::Test {
 protected:
  void SetUp() override {
    // Put in place before the model is built, so that the model does not reach for the desktop's
    // keyring.
    Account::useKeyring(std::make_shared<FakeKeyring>());
    ModelServices services;
    services.makeEditor = [this](const BootInputs&, auto, PageLinks links) {
      auto page = std::make_unique<testing::FakePage>(std::move(links));
      // The model takes ownership of the page, so this plain pointer is good only while the model
      // holds it.
      page_ = page.get();
      return page;
    };
    model_ = std::make_unique<AppModel>(std::move(services));
  }

  testing::TempHome home_;
  std::unique_ptr<AppModel> model_;
  testing::FakePage* page_ = nullptr;
};

TEST_F(ShortcutsClose, TheEditorTakesTheKeyboardBackOnlyOnADraft) {
  for (Route route : {Route::doc, Route::log, Route::drafts}) {
    SCOPED_TRACE(int(route));
    model_->navigation.route = route;
    model_->navigation.showShortcuts = true;
    // One page serves the three routes and its calls pile up, so only the difference made by this
    // closing is compared.
    const size_t before = page_->argsOf("focus").size();
    closeShortcuts(*model_);
    EXPECT_FALSE(model_->navigation.showShortcuts());
    EXPECT_EQ(page_->argsOf("focus").size() - before, route == Route::doc ? 1u : 0u);
  }
}

}  // namespace
}  // namespace tvn
