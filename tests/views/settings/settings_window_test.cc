// The settings window, the shortcut sheet and the feedback sheet with the real model, web
// view and main window: every control of the General pane reaches the model (and the display
// choices the page), the login switch ends on the autostart entry's real state, the Account
// and Sync panes follow the account with devices from the stand-in service, the sheet lists
// its surface, and feedback goes to the service.
#include <gtest/gtest.h>

#include <giomm/menu.h>
#include <gtkmm/label.h>

#include <fstream>

#include "../../common/stand_in_service.h"
#include "../../common/temp_home.h"
#include "account/account.h"
#include "editor/sign_in_window.h"
#include "../../gui/gui_support.h"
#include "model/app_model.h"
#include "model/command_table.h"
#include "model/l10n.h"
#include "model/shortcut_sheet.h"
#include "platform/keyring_fake.h"
#include "platform/login_item.h"
#include "../../gui/shown_main_window.h"
#include "views/window/display_options.h"
#include "views/settings/feedback_form.h"
#include "views/window/main_window.h"
#include "views/settings/settings_window.h"
#include "views/settings/shortcuts_view.h"

namespace tvn {
namespace {

// The texts of the labels under a widget, in tree order.
void collectTexts(Gtk::Widget& widget, std::vector<std::string>& out) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_visible())
    out.push_back(label->get_text().raw());
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (child->get_visible()) collectTexts(*child, out);
}
std::vector<std::string> texts(Gtk::Widget& widget) {
  std::vector<std::string> out;
  collectTexts(widget, out);
  return out;
}
// A press of an enabled button, handled at once (a keyboard activation waits for its
// pressed look to pass first).
void press(Gtk::Button& button) {
  ASSERT_TRUE(button.get_sensitive() && button.get_visible()) << button.get_label();
  g_signal_emit_by_name(button.gobj(), "clicked");
}

bool shows(Gtk::Widget& widget, const std::string& text) {
  auto all = texts(widget);
  return std::find(all.begin(), all.end(), text) != all.end();
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    Account::useKeyring(keyring_);
    shown_ = std::make_unique<test::ShownMainWindow>();
    model_ = shown_->model.get();
    host_ = shown_->host;
    window_ = shown_->window.get();
    ASSERT_TRUE(shown_->present());
    settings_ = std::make_unique<SettingsWindow>(*model_);
  }

  void TearDown() override {
    settings_.reset();
    shown_.reset();
    Account::useKeyring(std::make_shared<FakeKeyring>());
    L10n::reset();
  }

  AccountInfo signIn(testing::StandInService& service) { return shown_->signIn(service); }

  testing::TempHome home_;
  std::shared_ptr<FakeKeyring> keyring_ = std::make_shared<FakeKeyring>();
  std::unique_ptr<test::ShownMainWindow> shown_;
  AppModel* model_ = nullptr;
  EditorHost* host_ = nullptr;
  MainWindow* window_ = nullptr;
  std::unique_ptr<SettingsWindow> settings_;
};

TEST_F(SettingsTest, EveryGeneralControlChangesTheModelAndTheDisplayChoicesReachThePage) {
  auto& general = settings_->general();
  for (const auto& picker : displayPickers()) {
    Gtk::DropDown* menu = general.picker(picker.field);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->get_model()->get_n_items(), picker.choices.size());
    for (size_t i = 0; i < picker.choices.size(); ++i) {
      SCOPED_TRACE(picker.choices[i].value);
      menu->set_selected(guint(i));
      EXPECT_EQ(model_->preferences.prefs().*picker.field, picker.choices[i].value);
    }
  }
  general.picker(&Prefs::size)->set_selected(2);
  general.picker(&Prefs::width)->set_selected(0);
  general.focusParagraph().set_active(true);
  general.showAuthorship().set_active(true);
  EXPECT_EQ(model_->preferences.prefs().size, "l");
  EXPECT_EQ(model_->preferences.prefs().width, "s");
  EXPECT_TRUE(model_->preferences.prefs().focusParagraph);
  EXPECT_TRUE(model_->preferences.prefs().showAuthorship);
  general.keepRunning().set_active(!model_->preferences.keepRunning());
  EXPECT_EQ(model_->preferences.keepRunning(), general.keepRunning().get_active());

  ASSERT_TRUE(test::runUntil([&] {
    auto shown = test::pageDisplay(*host_);
    return shown && *shown == Json::array({"l", "s", true});
  }));

  // A change made elsewhere (the display popover) shows here.
  Prefs elsewhere = model_->preferences.prefs();
  elsewhere.font = "mono";
  elsewhere.focusParagraph = false;
  model_->preferences.prefs = elsewhere;
  EXPECT_EQ(general.picker(&Prefs::font)->get_selected(), 2u);
  EXPECT_FALSE(general.focusParagraph().get_active());
  // The language menu offers the desktop's language first, then the four tables.
  EXPECT_EQ(general.language()->get_model()->get_n_items(), 5u);
  EXPECT_EQ(general.language()->get_selected(), 0u);
  // No update key in this build: no automatic-updates switch.
  EXPECT_EQ(general.autoUpdate(), nullptr);
}

TEST_F(SettingsTest, TheWindowKeepsItsWidthOnEveryPaneInEveryLanguage) {
  testing::StandInService service;
  signIn(service);  // the signed-in panes hold the most rows
  for (const char* language : {"en", "es", "ja", "zh"}) {
    SCOPED_TRACE(language);
    L10n::use(language);
    settings_ = std::make_unique<SettingsWindow>(*model_);
    for (const char* pane : {"general", "account", "sync", "about"}) {
      SCOPED_TRACE(pane);
      settings_->showPane(pane);
      int minimum = 0, natural = 0, ignored = 0;
      settings_->stack().measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored,
                                 ignored);
      EXPECT_EQ(natural, 520);
    }
    // The tabs and the window buttons fit the same width.
    int minimum = 0, natural = 0, ignored = 0;
    settings_->get_titlebar()->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored,
                                       ignored);
    EXPECT_LE(natural, 520);
  }
  L10n::use("en");
  settings_ = std::make_unique<SettingsWindow>(*model_);
  settings_->present();
  ASSERT_TRUE(test::runUntil([&] { return settings_->stack().get_width() > 0; }));
  EXPECT_EQ(settings_->stack().get_width(), 520);
}

TEST_F(SettingsTest, TheLoginSwitchWritesAndRemovesTheEntryAndShowsTheRealStateAfterARefusal) {
  auto& login = settings_->general().login();
  EXPECT_FALSE(login.get_active());
  login.set_active(true);
  EXPECT_TRUE(std::filesystem::exists(LoginItem::entryFile()));
  EXPECT_TRUE(login.get_active());
  login.set_active(false);
  EXPECT_FALSE(std::filesystem::exists(LoginItem::entryFile()));
  EXPECT_FALSE(login.get_active());
  EXPECT_EQ(model_->notice(), std::nullopt);

  // The autostart folder cannot be made: a file stands in its place.
  std::filesystem::remove_all(home_.root() / "config" / "autostart");
  std::ofstream(home_.root() / "config" / "autostart") << "in the way";
  login.set_active(true);
  EXPECT_FALSE(login.get_active());
  ASSERT_TRUE(model_->notice().has_value());
  EXPECT_NE(model_->notice()->find(t("mac.settings.login_failed", {{"reason", ""}}).substr(0, 10)),
            std::string::npos);
}

TEST_F(SettingsTest, TheAccountPaneSignsInThroughTheWindowAndSignsOutAfterAsking) {
  testing::StandInService service;
  Account::useServer(service.url());
  service.control(
      "POST", "config",
      {{"sign_in_user", {{"id", 7}, {"name", "Ann Lee"}, {"email", "ann@example.com"}}}});
  int windows = 0;
  model_->sync.webAuth = [&](std::string address) {
    ++windows;
    return SignInWindow::run(nullptr, std::move(address));
  };
  std::vector<Question> asked;
  std::function<void()> confirm;
  model_->ask = [&](const Question& question, std::function<void()> confirmed) {
    asked.push_back(question);
    confirm = std::move(confirmed);
  };

  auto& pane = settings_->account();
  EXPECT_TRUE(shows(pane, t("mac.account.none")));
  EXPECT_TRUE(shows(pane, t("mac.account.next")));
  ASSERT_NE(pane.button(), nullptr);
  EXPECT_EQ(pane.button()->get_label().raw(), t("mac.account.signin"));

  // Sign in: the sign-in window shows the service's page, whose answer signs the model in;
  // the button waits meanwhile, and the pane turns to the account.
  press(*pane.button());
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(model_->sync.signingIn());
  EXPECT_FALSE(pane.button()->get_sensitive());
  ASSERT_TRUE(test::runUntil([&] { return model_->sync.account().has_value(); }, 60000))
      << model_->notice().value_or("");
  EXPECT_TRUE(test::runUntil([] { return SignInWindow::shown() == nullptr; }));
  EXPECT_EQ(model_->sync.account()->userId, 7);
  EXPECT_TRUE(shows(pane, "Ann Lee"));
  EXPECT_TRUE(shows(pane, "ann@example.com"));
  EXPECT_TRUE(shows(pane, t("mac.account.signed_in")));
  EXPECT_FALSE(shows(pane, t("mac.account.none")));
  ASSERT_NE(pane.button(), nullptr);
  EXPECT_EQ(pane.button()->get_label().raw(), t("mac.account.signout_ask"));
  const std::string token = model_->sync.account()->token;
  ASSERT_EQ(service.request("GET", "/api/v1/me/usage", {}, token).status, 200);

  // Sign out: asked first, and nothing happens before the answer.
  press(*pane.button());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].message, t("mac.account.signout_confirm", {{"email", "ann@example.com"}}));
  EXPECT_EQ(asked[0].confirm, t("mac.account.signout"));
  EXPECT_TRUE(model_->sync.account().has_value());
  confirm();
  ASSERT_TRUE(test::runUntil([&] { return !model_->sync.account(); }, 60000))
      << model_->notice().value_or("");
  EXPECT_TRUE(shows(pane, t("mac.account.none")));
  EXPECT_EQ(pane.button()->get_label().raw(), t("mac.account.signin"));
  EXPECT_TRUE(pane.button()->get_sensitive());
  // The device was signed out at the service too.
  EXPECT_EQ(service.request("GET", "/api/v1/me/usage", {}, token).status, 401);
}

TEST_F(SettingsTest, TheSyncPaneListsDevicesSignsOthersOutAndSyncsNow) {
  testing::StandInService service;
  auto& pane = settings_->sync();
  EXPECT_TRUE(shows(pane, t("mac.sync.local")));
  EXPECT_EQ(pane.syncButton(), nullptr);

  AccountInfo me = signIn(service);
  auto other = service.issueToken({{"user_id", me.userId}, {"device_name", "Desk"}});
  EXPECT_TRUE(shows(pane, t("mac.sync.never")));
  ASSERT_NE(pane.syncButton(), nullptr);
  settings_->present();
  settings_->showPane("sync");
  ASSERT_TRUE(test::runUntil([&] { return pane.devices().size() == 2; }));
  EXPECT_TRUE(shows(pane, "This laptop"));
  EXPECT_TRUE(shows(pane, "Desk"));
  EXPECT_TRUE(shows(pane, t("mac.devices.this")));
  ASSERT_EQ(pane.signOutButtons().size(), 2u);
  EXPECT_EQ(pane.signOutButtons()[0], nullptr);  // this device has none
  ASSERT_NE(pane.signOutButtons()[1], nullptr);

  press(*pane.signOutButtons()[1]);
  ASSERT_TRUE(test::runUntil([&] { return pane.devices().size() == 1; }));
  EXPECT_FALSE(shows(pane, "Desk"));
  EXPECT_EQ(service.request("GET", "/api/v1/me/usage", {}, other.token).status, 401);

  // Sync now runs a sync and reads the devices again.
  service.issueToken({{"user_id", me.userId}, {"device_name", "Phone"}});
  int runs = 0;
  auto counting = model_->sync.syncingNow.changed().connect([&] {
    if (model_->sync.syncingNow()) ++runs;
  });
  press(*pane.syncButton());
  ASSERT_TRUE(test::runUntil([&] { return pane.devices().size() == 2; }));
  EXPECT_EQ(runs, 1);
  counting.disconnect();
  EXPECT_TRUE(shows(pane, "Phone"));
  // A finished run's time replaces "never".
  model_->sync.lastSync = 1.7e9;
  EXPECT_FALSE(shows(pane, t("mac.sync.never")));

  // Pending drafts show in the singular for one.
  model_->sync.pendingDrafts = 1;
  EXPECT_TRUE(shows(pane, t("mac.sync.pending", {}, 1)));
  model_->sync.pendingDrafts = 0;
  EXPECT_FALSE(shows(pane, t("mac.sync.pending", {}, 1)));

  // Signed out while it shows: the devices go, the storage line stays.
  model_->sync.account = std::nullopt;
  EXPECT_TRUE(shows(pane, t("mac.sync.local")));
  EXPECT_FALSE(pane.deviceGroup().get_visible());
  EXPECT_TRUE(pane.storage().get_visible());
}

TEST_F(SettingsTest, TheAboutPaneShowsTheVersion) {
  EXPECT_EQ(settings_->about().versionLabel().get_text().raw(),
            t("mac.about.version", {{"version", AboutPane::version()}}));
  EXPECT_NE(AboutPane::version().find(" ("), std::string::npos);
}

TEST_F(SettingsTest, TheShortcutSheetListsEveryCommandOfItsSurfaceAndCloses) {
  model_->navigation.route = Route::log;
  model_->navigation.showShortcuts = true;
  auto* sheet = dynamic_cast<ShortcutsView*>(window_->view().shortcuts());
  ASSERT_NE(sheet, nullptr);
  const auto& table = CommandTable::shared();
  auto groups = shortcutGroups(table.surfaces().keys, table);
  ASSERT_EQ(sheet->rows().size(), groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    ASSERT_EQ(sheet->rows()[g].size(), groups[g].size());
    for (size_t i = 0; i < groups[g].size(); ++i) {
      SCOPED_TRACE(groups[g][i]->id);
      EXPECT_EQ(sheet->rows()[g][i].keys->get_text().raw(), groups[g][i]->keysDisplay());
      EXPECT_EQ(sheet->rows()[g][i].title->get_text().raw(), t(groups[g][i]->label));
    }
  }
  press(sheet->closeButton());
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.showShortcuts(); }));
  EXPECT_EQ(window_->view().shortcuts(), nullptr);
}

class FeedbackSheet : public SettingsTest {
 protected:
  FeedbackForm& open() {
    model_->feedback();
    EXPECT_NE(window_->feedbackSheet(), nullptr);
    auto* form = dynamic_cast<FeedbackForm*>(window_->feedbackSheet()->get_child());
    EXPECT_NE(form, nullptr);
    return *form;
  }
  void type(FeedbackForm& form, const std::string& text) {
    form.text().get_buffer()->set_text(text);
  }
};

TEST_F(FeedbackSheet, SentFailedAndTypedOverWhileSending) {
  testing::StandInService service;
  AccountInfo me = signIn(service);
  FeedbackForm* form = &open();
  EXPECT_TRUE(form->placeholder().get_visible());
  EXPECT_FALSE(form->sendButton().get_sensitive());
  type(*form, "  \n ");
  EXPECT_FALSE(form->placeholder().get_visible());
  EXPECT_FALSE(form->sendButton().get_sensitive());

  // Refused by the service: the error shows, the draft stays, typing clears the error.
  service.control(
      "POST", "fail",
      {{"path", "/api/v1/me/feedback"}, {"status", 429}, {"code", "rate_limited"}, {"count", 1}});
  type(*form, "Too many ideas");
  press(form->sendButton());
  ASSERT_TRUE(test::runUntil([&] { return form->error().get_visible(); }));
  EXPECT_EQ(form->error().get_text().raw(), t("app.feedback.limited"));
  EXPECT_EQ(model_->navigation.feedbackDraft(), "Too many ideas");
  EXPECT_TRUE(form->sendButton().get_sensitive());
  type(*form, "Too many ideas!");
  EXPECT_FALSE(form->error().get_visible());

  // Typed over while on its way: the new text stays after the success.
  press(form->sendButton());
  EXPECT_EQ(form->sendButton().get_label().raw(), t("app.feedback.sending"));
  EXPECT_FALSE(form->sendButton().get_sensitive());
  type(*form, "Too many ideas! And one more");
  ASSERT_TRUE(test::runUntil([&] { return form->showsSent(); }));
  EXPECT_EQ(model_->navigation.feedbackDraft(), "Too many ideas! And one more");
  auto state = service.control("GET", "state?user_id=" + std::to_string(me.userId));
  ASSERT_EQ(state["feedback"].size(), 1u);
  EXPECT_EQ(state["feedback"][0]["message"], "Too many ideas!");

  // Done closes; the next showing starts on the form with the kept text.
  press(form->doneButton());
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.feedbackSheet(); }));
  form = &open();
  EXPECT_FALSE(form->showsSent());
  EXPECT_EQ(form->text().get_buffer()->get_text().raw(), "Too many ideas! And one more");

  // A plain success empties the draft.
  press(form->sendButton());
  ASSERT_TRUE(test::runUntil([&] { return form->showsSent(); }));
  EXPECT_EQ(model_->navigation.feedbackDraft(), "");
}

}  // namespace
}  // namespace tvn
