// Edit with the Pencil from the window, with the real model, web view and editor page that
// ships with the application, signed in to the stand-in service over real HTTP: text selected
// with the keyboard goes to the service's edit stream, the suggestion shows beside it with
// its reason, Return accepts it and Escape rejects it, and the service hears which. A request
// that does not get through, a used-up quota and a refusal each say so. The menus, the
// palette and the shortcut sheet offer no command the page does not serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include <giomm/menumodel.h>
#include <gtkmm/application.h>
#include <gtkmm/label.h>

#include "../../common/stand_in_service.h"
#include "../../common/temp_home.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "../../gui/shown_main_window.h"
#include "account/account.h"
#include "model/command_table.h"
#include "model/l10n.h"
#include "model/palette.h"
#include "platform/keyring_fake.h"
#include "views/settings/shortcuts_view.h"
#include "views/shared/anchor.h"
#include "views/window/app_menus.h"

namespace tvn {
namespace {

Glib::RefPtr<Gtk::Application> application() {
  return test::registeredApplication("com.tavrin.test.pencil");
}

// The commands the shipped page does not serve.
const std::set<std::string> kNotServed = {"pencil.ask",    "pencil.review", "doc.history",
                                          "write.session", "write.rest",    "write.grid",
                                          "write.proof",   "read.reader"};

// The card beside the selection as the page shows it.
struct Card {
  bool shown = false;
  std::string text, why, note;
  bool accept = false;  // the Accept button is offered
};

class PencilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    Account::useServer(service_.url());
    Account::useKeyring(std::make_shared<FakeKeyring>());
    shown_ = std::make_unique<test::ShownMainWindow>();
    model_ = shown_->model.get();
    host_ = shown_->host;
    window_ = shown_->window.get();
    window_->set_default_size(1100, 760);
    ASSERT_TRUE(shown_->present());
    userId_ = shown_->signIn(service_).userId;
    menus_ = std::make_unique<AppMenus>(*application(), *model_, CommandTable::shared(), [] {});
    application()->add_window(*window_);
  }

  void TearDown() override {
    if (window_) application()->remove_window(*window_);
    menus_.reset();
    shown_.reset();
    Account::useKeyring(std::make_shared<FakeKeyring>());
    L10n::reset();
  }

  // Types a title and a line of text into the new draft and selects that line with the keys.
  ::testing::AssertionResult writeAndSelect(test::FakeKeyboard& keyboard, const std::string& line) {
    if (auto focused = keyboard.focus(*window_); !focused) return focused;
    keyboard.type("the boat");
    keyboard.tap("Return");
    keyboard.type(line);
    if (!test::runUntil([&] { return pageText().find(line) != std::string::npos; }))
      return ::testing::AssertionFailure() << "the typing never reached the page: " << pageText();
    keyboard.chord("Home", {"Shift_L"});
    if (!test::runUntil([&] { return selection() == line; }))
      return ::testing::AssertionFailure() << "the line was not selected: '" << selection() << "'";
    return ::testing::AssertionSuccess();
  }

  std::string evalText(const std::string& expression) {
    auto value = test::wait(host_->call(expression, {}));
    return value && value->is_string() ? value->get<std::string>() : "";
  }
  // The draft's blocks, one a line.
  std::string pageText() {
    return evalText(
        "Array.from(document.getElementById('editor').children).map((b) => b.textContent)"
        ".join('\\n')");
  }
  std::string selection() { return evalText("window.getSelection().toString()"); }

  Card card() {
    auto value = test::wait(host_->call(
        "(() => { const c = document.getElementById('pencil'); if (!c) return null;"
        " const q = (s) => c.querySelector(s); return {text: q('.pencil-text').textContent,"
        " why: q('.pencil-why').textContent, note: q('.pencil-note').textContent,"
        " accept: !q('.pencil-accept').hidden}; })()",
        {}));
    if (!value || !value->is_object()) return {};
    return {true, value->value("text", ""), value->value("why", ""), value->value("note", ""),
            value->value("accept", false)};
  }

  // What the service holds of its suggestions: event number -> outcome ("" before one).
  std::map<std::string, std::string> outcomes() {
    auto state = service_.control("GET", "state?user_id=" + std::to_string(userId_));
    std::map<std::string, std::string> out;
    for (const auto& [id, event] : state["events"].items())
      out[id] = event.value("outcome", "");
    return out;
  }

  // The texts the service was asked to edit.
  std::vector<std::string> askedTexts() {
    std::vector<std::string> out;
    const auto log = service_.control("GET", "requests");
    for (const auto& r : log["requests"]) {
      if (r.value("path", "") != "/api/v1/ai/edit") continue;
      // The log keeps each body as the text that came.
      auto body = nlohmann::json::parse(r["body"].get<std::string>(), nullptr, false);
      if (body.is_object()) out.push_back(body.value("text", ""));
    }
    return out;
  }

  testing::StandInService service_;
  testing::TempHome home_;
  std::unique_ptr<test::ShownMainWindow> shown_;
  std::unique_ptr<AppMenus> menus_;
  AppModel* model_ = nullptr;
  EditorHost* host_ = nullptr;
  MainWindow* window_ = nullptr;
  int64_t userId_ = 0;
};

TEST_F(PencilTest, TheMenuCommandSuggestsBesideTheSelectionAndReturnAcceptsIt) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  ASSERT_TRUE(writeAndSelect(keyboard, "this is very good"));

  // Chosen from the Pencil menu of the menu bar.
  application()->activate_action(AppMenus::actionName("pencil.edit"));
  ASSERT_TRUE(test::runUntil([&] { return card().accept; })) << "no suggestion came";
  Card shown = card();
  EXPECT_EQ(shown.text, "This is good.");
  EXPECT_EQ(shown.why, "Tightened the wording.");
  EXPECT_EQ(askedTexts(), std::vector<std::string>{"this is very good"});
  EXPECT_EQ(pageText().find("This is good."), std::string::npos) << "taken before it was accepted";

  keyboard.tap("Return");
  ASSERT_TRUE(test::runUntil([&] { return !card().shown; })) << "the card stayed";
  ASSERT_TRUE(test::runUntil([&] { return pageText() == "the boat\nThis is good."; }))
      << pageText();
  ASSERT_TRUE(test::runUntil([&] {
    auto o = outcomes();
    return o.size() == 1 && o.begin()->second == "accepted";
  })) << "the service heard no acceptance";

  // The accepted text is the draft's: the store keeps it.
  const std::string uid = model_->navigation.currentUid();
  ASSERT_TRUE(test::runUntil([&] {
    test::wait(host_->flush());
    auto row = model_->store->rowFor(uid);
    return row && row->excerpt.find("This is good.") != std::string::npos;
  }));
}

TEST_F(PencilTest, TheToolbarPencilSuggestsAndEscapeRejectsLeavingTheTextAsItWas) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  ASSERT_TRUE(writeAndSelect(keyboard, "i just like boats"));

  Gtk::Widget* pencil = Anchor::view("pencil");
  ASSERT_NE(pencil, nullptr);
  keyboard.click(*pencil);
  ASSERT_TRUE(test::runUntil([&] { return card().accept; })) << "no suggestion came";
  EXPECT_EQ(card().text, "I like boats.");

  keyboard.tap("Escape");
  ASSERT_TRUE(test::runUntil([&] { return !card().shown; })) << "the card stayed";
  ASSERT_TRUE(test::runUntil([&] {
    auto o = outcomes();
    return o.size() == 1 && o.begin()->second == "rejected";
  })) << "the service heard no rejection";
  EXPECT_EQ(pageText(), "the boat\ni just like boats");
  EXPECT_EQ(selection(), "i just like boats") << "the selection is given back";
  EXPECT_FALSE(model_->navigation.inFocus()) << "Escape went on to the window";
}

TEST_F(PencilTest, OfflineQuotaAndRefusalEachShowTheirNotice) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string notice;
  };
  // The quota comes last: it stays used up.
  const std::vector<Case> cases = {
      {"offline",
       [&] { service_.control("POST", "fail", {{"path", "/api/v1/ai/edit"}, {"drop", true}}); },
       t("sync.pencil_offline")},
      {"refusal",
       [&] {
         service_.control("POST", "ai",
                          {{"error", {{"code", "refused"}, {"message", "Quotations stay as written."}}}});
       },
       "Quotations stay as written."},
      {"quota",
       [&] {
         service_.control("POST", "seed",
                          {{"user_id", userId_}, {"quota", {{"limit", 3}, {"used", 3}}}});
       },
       t("pencil.quota.used_up")},
  };
  ASSERT_TRUE(writeAndSelect(keyboard, "a line to mend"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    application()->activate_action(AppMenus::actionName("pencil.edit"));
    ASSERT_TRUE(test::runUntil([&] { return card().note == c.notice; }))
        << "the card says '" << card().note << "'";
    EXPECT_FALSE(card().accept);
    keyboard.tap("Escape");
    ASSERT_TRUE(test::runUntil([&] { return !card().shown; }));
    EXPECT_EQ(pageText(), "the boat\na line to mend");
    EXPECT_EQ(selection(), "a line to mend");
    service_.control("DELETE", "fail");
  }
  // Nothing was suggested, so nothing was reported.
  for (const auto& [id, outcome] : outcomes()) EXPECT_EQ(outcome, "") << "event " << id;
}

// The ids a Gio menu's entries run, depth first ("app.cmd.doc-new" gives "cmd.doc-new").
void menuActions(const Glib::RefPtr<Gio::MenuModel>& menu, std::set<std::string>& out) {
  using Link = Gio::MenuModel::Link;
  for (int i = 0; i < menu->get_n_items(); ++i) {
    for (auto link : {Link::SECTION, Link::SUBMENU})
      if (auto inner = menu->get_item_link(i, link)) menuActions(inner, out);
    if (GVariant* action = g_menu_model_get_item_attribute_value(menu->gobj(), i, "action",
                                                                 G_VARIANT_TYPE_STRING)) {
      std::string name = g_variant_get_string(action, nullptr);
      g_variant_unref(action);
      out.insert(name.substr(name.find('.') + 1));
    }
  }
}

TEST_F(PencilTest, NoMenuPaletteOrShortcutEntryOffersACommandThePageDoesNotServe) {
  // The page said what it serves when it loaded.
  ASSERT_TRUE(model_->session.pageTakes().has_value());
  const auto& table = CommandTable::shared();
  for (const auto& cmd : table.file().commands) {
    SCOPED_TRACE(cmd.id);
    EXPECT_EQ(model_->commands.offered(cmd.id), !kNotServed.contains(cmd.id));
  }

  // The menu bar.
  std::set<std::string> inMenus;
  menuActions(menus_->menubar(), inMenus);
  for (const auto& id : kNotServed) {
    EXPECT_FALSE(inMenus.contains(AppMenus::actionName(id))) << id;
    EXPECT_TRUE(application()->get_accels_for_action("app." + AppMenus::actionName(id)).empty())
        << id << " keeps its shortcut";
  }
  EXPECT_TRUE(inMenus.contains(AppMenus::actionName("pencil.edit")));
  EXPECT_TRUE(inMenus.contains(AppMenus::actionName("read.outline")));

  // The title menu and the editor's more menu.
  std::set<std::string> titles;
  const auto& s = table.surfaces();
  for (const auto* list : {&s.title, &s.share, &s.more})
    for (const auto& item : model_->commands.menuItems(*list)) titles.insert(item.title);
  for (const auto& id : kNotServed) EXPECT_FALSE(titles.contains(t(table.byId(id)->label))) << id;
  EXPECT_TRUE(titles.contains(t("cmd.read.aloud")));

  // The palette.
  std::set<std::string> inPalette;
  for (const auto& command : Palette::commands(*model_, "")) inPalette.insert(command.id);
  for (const auto& id : kNotServed) EXPECT_FALSE(inPalette.contains(id)) << id;
  EXPECT_TRUE(inPalette.contains("pencil.edit"));

  // The shortcut sheet, opened as its command opens it.
  model_->commands.run("view.keys");
  auto* sheet = dynamic_cast<ShortcutsView*>(window_->view().shortcuts());
  ASSERT_NE(sheet, nullptr);
  std::set<std::string> inSheet;
  for (const auto& group : sheet->rows())
    for (const auto& row : group) inSheet.insert(row.title->get_text().raw());
  for (const auto& id : kNotServed) EXPECT_FALSE(inSheet.contains(t(table.byId(id)->label))) << id;
  EXPECT_TRUE(inSheet.contains(t("cmd.fmt.h1")));

  // A command left out does nothing when named anyway: of the two panels asked for in turn,
  // only the served one opens.
  std::vector<std::string> opened;
  auto watch = model_->session.panelOpen.changed().connect([&] {
    opened.push_back(model_->session.panelOpen().value_or(""));
  });
  model_->commands.run("pencil.ask");
  model_->commands.run("read.outline");
  EXPECT_TRUE(test::runUntil([&] { return !opened.empty(); }));
  watch.disconnect();
  EXPECT_EQ(opened, std::vector<std::string>{"outline"});
}

}  // namespace
}  // namespace tvn
