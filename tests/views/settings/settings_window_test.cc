// The settings window, the shortcut sheet and the feedback sheet with the real model, web
// view and main window: every control of the General pane reaches the model (and the display
// choices the page), the login switch ends on the autostart entry's real state, the Account
// and Sync panes follow the account with devices from the stand-in service, the sheet lists
// its surface, and feedback goes to the service.
#include <gtest/gtest.h>

#include <giomm/menu.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <fstream>

#include <gio/gio.h>
#include <glibmm/convert.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>

#include "../../common/stand_in_service.h"
#include "../../common/temp_home.h"
#include "../../gui/fake_keyboard.h"
#include "account/account.h"
#include "base/app_info.h"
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
  // Reads each widget's own visible flag, not whether it is on the screen, so a pane's texts can
  // be read before the window is presented. A hidden widget takes its whole subtree out.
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
  // A failure here ends only this helper: the button is not pressed, but the calling test runs on
  // to its next check.
  ASSERT_TRUE(button.get_sensitive() && button.get_visible()) << button.get_label();
  g_signal_emit_by_name(button.gobj(), "clicked");
}

// Matches a label's whole text, so part of a longer sentence does not count.
bool shows(Gtk::Widget& widget, const std::string& text) {
  auto all = texts(widget);
  return std::find(all.begin(), all.end(), text) != all.end();
}

// Holds the main window with its model and a settings window on that model. The settings window is
// built but not presented, since many checks need only its widgets.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::use("en");
    // Set before the main window is made, so that its model starts on this keyring.
    Account::useKeyring(keyring_);
    shown_ = std::make_unique<test::ShownMainWindow>();
    model_ = shown_->model.get();
    host_ = shown_->host;
    window_ = shown_->window.get();
    ASSERT_TRUE(shown_->present());
    settings_ = std::make_unique<SettingsWindow>(*model_);
  }

  void TearDown() override {
    // The settings window was built on the model that shown_ owns, so it has to go first.
    settings_.reset();
    shown_.reset();
    Account::useKeyring(std::make_shared<FakeKeyring>());
    L10n::reset();
  }

  AccountInfo signIn(testing::StandInService& service) { return shown_->signIn(service); }

  // Declared first, so it is made before the other members and removed after them.
  testing::TempHome home_;
  std::shared_ptr<FakeKeyring> keyring_ = std::make_shared<FakeKeyring>();
  // Owns the window and model; the three plain pointers below only borrow from it and are dead
  // once it is reset.
  std::unique_ptr<test::ShownMainWindow> shown_;
  AppModel* model_ = nullptr;
  EditorHost* host_ = nullptr;
  MainWindow* window_ = nullptr;
  std::unique_ptr<SettingsWindow> settings_;
};

TEST_F(SettingsTest, EveryGeneralControlChangesTheModelAndTheDisplayChoicesReachThePage) {
  auto& general = settings_->general();
  // Runs over the same table of pickers that the views use, so a picker added there is tested
  // without a change here.
  for (const auto& picker : displayPickers()) {
    Gtk::DropDown* menu = general.picker(picker.field);
    ASSERT_NE(menu, nullptr);
    // The menu's entries and the table's choices are matched by index below, so their number must
    // agree first.
    ASSERT_EQ(menu->get_model()->get_n_items(), picker.choices.size());
    for (size_t i = 0; i < picker.choices.size(); ++i) {
      SCOPED_TRACE(picker.choices[i].value);
      // Selects through the widget, as a user's choice would, and expects the model to hold the
      // value at once.
      menu->set_selected(guint(i));
      EXPECT_EQ(model_->preferences.prefs().*picker.field, picker.choices[i].value);
    }
  }
  // The loop left each picker on its last choice. Known values are set now, since the page is
  // compared with them: entry 2 is "l" for the size and entry 0 is "s" for the width.
  general.picker(&Prefs::size)->set_selected(2);
  general.picker(&Prefs::width)->set_selected(0);
  general.focusParagraph().set_active(true);
  general.showAuthorship().set_active(true);
  EXPECT_EQ(model_->preferences.prefs().size, "l");
  EXPECT_EQ(model_->preferences.prefs().width, "s");
  EXPECT_TRUE(model_->preferences.prefs().focusParagraph);
  EXPECT_TRUE(model_->preferences.prefs().showAuthorship);
  // Flipped from its present value, so the switch really changes whichever way it starts.
  general.keepRunning().set_active(!model_->preferences.keepRunning());
  EXPECT_EQ(model_->preferences.keepRunning(), general.keepRunning().get_active());

  // The page takes the choices later than the model does, hence the wait. The array holds size,
  // width and the paragraph focus.
  ASSERT_TRUE(test::runUntil([&] {
    auto shown = test::pageDisplay(*host_);
    return shown && *shown == Json::array({"l", "s", true});
  }));

  // A change made elsewhere (the display popover) shows here.
  Prefs elsewhere = model_->preferences.prefs();
  // A copy of all preferences is changed and assigned back, so the fields not named keep the
  // values set above.
  elsewhere.font = "mono";
  elsewhere.focusParagraph = false;
  model_->preferences.prefs = elsewhere;
  // "mono" is the third choice, so index 2.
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
    // Built anew after each change of language, so the widths measured are those of that
    // language's texts.
    settings_ = std::make_unique<SettingsWindow>(*model_);
    for (const char* pane : {"general", "account", "sync", "about"}) {
      SCOPED_TRACE(pane);
      settings_->showPane(pane);
      int minimum = 0, natural = 0, ignored = 0;
      // Asks for the natural width with no height given. Nothing has to be on the screen for this,
      // so no window manager can alter the result.
      settings_->stack().measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored,
                                 ignored);
      // Exactly 520, not at most: a longer translation must wrap inside the pane instead of
      // widening the window.
      EXPECT_EQ(natural, 520);
    }
    // The tabs and the window buttons fit the same width.
    int minimum = 0, natural = 0, ignored = 0;
    settings_->get_titlebar()->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored,
                                       ignored);
    // The title bar may be narrower than the panes; it only must not force the window wider.
    EXPECT_LE(natural, 520);
  }
  L10n::use("en");
  settings_ = std::make_unique<SettingsWindow>(*model_);
  settings_->present();
  // Measuring tells what is asked for. This last part checks the width really given once the
  // window is laid out.
  ASSERT_TRUE(test::runUntil([&] { return settings_->stack().get_width() > 0; }));
  EXPECT_EQ(settings_->stack().get_width(), 520);
}

TEST_F(SettingsTest, TheWindowKeepsOneHeightAcrossItsTabs) {
  testing::StandInService service;
  signIn(service);  // the signed-in panes hold the most rows
  settings_ = std::make_unique<SettingsWindow>(*model_);
  settings_->present();
  test::FakeKeyboard pointer;
  // Unlike the palette tests, this one fails without a usable pointer instead of being skipped.
  ASSERT_TRUE(pointer.usable());
  ASSERT_TRUE(pointer.focus(*settings_));
  ASSERT_TRUE(test::runUntil([&] { return settings_->get_height() > 0; }));
  // The height on the first pane is the measure for the others.
  const int height = settings_->get_height();
  auto* bar = dynamic_cast<Gtk::HeaderBar*>(settings_->get_titlebar());
  ASSERT_NE(bar, nullptr);
  // The tabs are the children of the header bar's title widget, so they are reached from there.
  Gtk::Widget* tabs = bar->get_title_widget();
  ASSERT_NE(tabs, nullptr);
  int clicked = 0;
  for (auto* tab = tabs->get_first_child(); tab; tab = tab->get_next_sibling()) {
    Gtk::Widget* before = settings_->stack().get_visible_child();
    pointer.click(*tab);
    ++clicked;
    // The first tab belongs to the pane already showing, so clicking it changes nothing, and a
    // wait for another pane would run out.
    if (clicked > 1) {
      ASSERT_TRUE(test::runUntil([&] { return settings_->stack().get_visible_child() != before; }));
    }
    // A new height would show once the window has laid out the new pane.
    test::runUntil([] { return !g_main_context_pending(nullptr); }, 2000);
    EXPECT_EQ(settings_->get_height(), height) << settings_->stack().get_visible_child_name();
  }
  // Without this count a title widget with no children would pass the loop unnoticed.
  EXPECT_EQ(clicked, 4);
}

TEST_F(SettingsTest, TheExtensionRowReadsTheHostFoldersEachTimeTheWindowIsShownAndOpensTheBrowser) {
  // HOME too is the test's own, so that an installed host of the machine's user counts not.
  const std::string realHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home_.root().c_str(), 1);
  // Restores HOME in its destructor, so that a failed ASSERT or the skip below puts it back as
  // well.
  struct PutBack {
    std::string home;
    ~PutBack() { setenv("HOME", home.c_str(), 1); }
  } putBack{realHome};
  // A browser that notes the page it is asked to open, the desktop's default for web pages.
  const auto opened = home_.root() / "opened";
  // GLib keeps these folders from their first use in the process, so the files go where GLib
  // looks, which need not be the test's own home. That is why they are cleaned up one by one
  // below.
  const std::filesystem::path apps = std::filesystem::path(g_get_user_data_dir()) / "applications";
  const std::filesystem::path mimeapps =
      std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list";
  std::filesystem::create_directories(apps);
  std::filesystem::create_directories(mimeapps.parent_path());
  const auto script = home_.root() / "browser";
  // The stream is a temporary and closes at the end of the statement; a script still open for
  // writing could not be started.
  std::ofstream(script) << "#!/bin/sh\necho \"$1\" > " << opened.string() << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const auto browser = apps / "tvn-test-firefox.desktop";
  // %u hands the address to the script as its first argument, and the MimeType line offers this
  // entry for https.
  std::ofstream(browser) << "[Desktop Entry]\nType=Application\nName=Test browser\n"
                         << "Exec=" << script.string() << " %u\n"
                         << "MimeType=x-scheme-handler/https;\n";
  // Noted before anything is written, because afterwards the test's own file would look like one
  // that was there.
  const bool hadMimeapps = std::filesystem::exists(mimeapps);
  if (!hadMimeapps)
    std::ofstream(mimeapps) << "[Default Applications]\n"
                            << "x-scheme-handler/https=tvn-test-firefox.desktop\n";
  struct Remove {
    std::vector<std::filesystem::path> files;
    // Deletes only what this test wrote: a list of defaults that was there before is not among the
    // files.
    ~Remove() {
      for (const auto& f : files) std::filesystem::remove(f);
    }
  } remove{hadMimeapps ? std::vector{browser} : std::vector{browser, mimeapps}};
  // The skip comes after the clean-up object exists, so the desktop entry written above is removed
  // in this case too.
  if (hadMimeapps) GTEST_SKIP() << "the session has a default browser of its own: " << mimeapps;

  settings_ = std::make_unique<SettingsWindow>(*model_);
  Gtk::Label* state = settings_->general().extensionState();
  ASSERT_NE(state, nullptr);
  settings_->present();
  ASSERT_TRUE(test::runUntil([&] { return state->get_mapped(); }));
  EXPECT_EQ(state->get_text().raw(), t("mac.settings.safari_off"));

  // Installed for Chromium under XDG_CONFIG_HOME while the window was away: shown as
  // installed when the window comes back.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  const auto hosts = std::filesystem::path(config) / "chromium" / "NativeMessagingHosts";
  std::filesystem::create_directories(hosts);
  // An empty JSON object is enough, since the row goes by the file's presence and not by what is
  // in it.
  std::ofstream(hosts / (AppInfo::shared().nativeHost + ".json")) << "{}";
  settings_->set_visible(false);
  // The row is read when the window is shown, so the window must be really away first; otherwise
  // presenting it again might be no new showing.
  ASSERT_TRUE(test::runUntil([&] { return !state->get_mapped(); }));
  settings_->present();
  EXPECT_TRUE(
      test::runUntil([&] { return state->get_text().raw() == t("mac.settings.safari_on"); }));

  // Removed again: not installed at the next showing.
  std::filesystem::remove(hosts / (AppInfo::shared().nativeHost + ".json"));
  settings_->set_visible(false);
  ASSERT_TRUE(test::runUntil([&] { return !state->get_mapped(); }));
  settings_->present();
  EXPECT_TRUE(
      test::runUntil([&] { return state->get_text().raw() == t("mac.settings.safari_off"); }));

  // The button asks the default browser for its page of extensions.
  Gtk::Button* open = settings_->general().extensionOpen();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->get_label().raw(), t("mac.settings.safari_open"));
  press(*open);
  ASSERT_TRUE(test::runUntil([&] { return std::filesystem::exists(opened); }));
  std::string page;
  // The shell creates the file before it writes to it, so its existence is not enough and the wait
  // goes on until a line can be read.
  ASSERT_TRUE(test::runUntil([&] {
    std::ifstream in(opened);
    std::getline(in, page);
    return !page.empty();
  }));
  EXPECT_EQ(page, "about:addons");
}

TEST_F(SettingsTest, TheLoginSwitchWritesAndRemovesTheEntryAndShowsTheRealStateAfterARefusal) {
  auto& login = settings_->general().login();
  EXPECT_FALSE(login.get_active());
  login.set_active(true);
  // The entry is written while the switch changes, so the file is looked for without a wait.
  EXPECT_TRUE(std::filesystem::exists(LoginItem::entryFile()));
  EXPECT_TRUE(login.get_active());
  login.set_active(false);
  EXPECT_FALSE(std::filesystem::exists(LoginItem::entryFile()));
  EXPECT_FALSE(login.get_active());
  // A change that succeeds leaves no notice; one appears only for the refusal below.
  EXPECT_EQ(model_->notice(), std::nullopt);

  // The autostart folder cannot be made: a file stands in its place.
  std::filesystem::remove_all(home_.root() / "config" / "autostart");
  // A folder cannot be made where a file of that name stands, whatever the user's rights, so the
  // refusal comes about even when the tests run as root.
  std::ofstream(home_.root() / "config" / "autostart") << "in the way";
  login.set_active(true);
  // The switch was turned on but falls back, since it shows the entry's state and not the wish.
  EXPECT_FALSE(login.get_active());
  ASSERT_TRUE(model_->notice().has_value());
  // The reason in the notice is the system's own text, so only the first ten bytes of the message
  // are looked for.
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
  // Counts the calls and still runs the real sign-in window, so the whole way through the web page
  // is tested.
  model_->sync.webAuth = [&](std::string address) {
    ++windows;
    return SignInWindow::run(nullptr, std::move(address));
  };
  std::vector<Question> asked;
  std::function<void()> confirm;
  // Takes the place of the dialog: the question is noted and its answer kept, so the test can look
  // at the state before it confirms.
  model_->ask = [&](const Question& question, std::function<void()> confirmed) {
    asked.push_back(question);
    confirm = std::move(confirmed);
  };

  auto& pane = settings_->account();
  EXPECT_TRUE(shows(pane, t("mac.account.none")));
  EXPECT_TRUE(shows(pane, t("mac.account.next")));
  // The button is asked for again at each step, since the pane changes with the account and an
  // earlier pointer need not be the present one.
  ASSERT_NE(pane.button(), nullptr);
  EXPECT_EQ(pane.button()->get_label().raw(), t("mac.account.signin"));

  // Sign in: the sign-in window shows the service's page, whose answer signs the model in;
  // the button waits meanwhile, and the pane turns to the account.
  press(*pane.button());
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(model_->sync.signingIn());
  // Disabled while the sign-in runs, so a second press cannot open another window.
  EXPECT_FALSE(pane.button()->get_sensitive());
  // The longer limit leaves room for the web view to start and load the page. The notice, if there
  // is one, tells why it failed.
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
  // Kept now, because the account and its token are gone from the model after the sign-out.
  const std::string token = model_->sync.account()->token;
  // Shows that the token is good before the sign-out; without this, the 401 at the end could have
  // had another cause.
  ASSERT_EQ(service.request("GET", "/api/v1/me/usage", {}, token).status, 200);

  // Sign out: asked first, and nothing happens before the answer.
  press(*pane.button());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].message, t("mac.account.signout_confirm", {{"email", "ann@example.com"}}));
  EXPECT_EQ(asked[0].confirm, t("mac.account.signout"));
  EXPECT_TRUE(model_->sync.account().has_value());
  // Runs the stored answer, as the dialog's confirming button would.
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
  // Signed out there is nothing to sync, so the pane has no button at all, not a disabled one.
  EXPECT_EQ(pane.syncButton(), nullptr);

  AccountInfo me = signIn(service);
  // A second device of the same user, made at the service only; the pane can learn of it just by
  // asking.
  auto other = service.issueToken({{"user_id", me.userId}, {"device_name", "Desk"}});
  EXPECT_TRUE(shows(pane, t("mac.sync.never")));
  ASSERT_NE(pane.syncButton(), nullptr);
  settings_->present();
  settings_->showPane("sync");
  // The devices come from the service after the pane is shown, so the list fills some time later.
  ASSERT_TRUE(test::runUntil([&] { return pane.devices().size() == 2; }));
  EXPECT_TRUE(shows(pane, "This laptop"));
  EXPECT_TRUE(shows(pane, "Desk"));
  EXPECT_TRUE(shows(pane, t("mac.devices.this")));
  // One entry per device in the order of devices(), with null for a device that cannot be signed
  // out here. The indexes of both lists therefore agree.
  ASSERT_EQ(pane.signOutButtons().size(), 2u);
  EXPECT_EQ(pane.signOutButtons()[0], nullptr);  // this device has none
  ASSERT_NE(pane.signOutButtons()[1], nullptr);

  press(*pane.signOutButtons()[1]);
  ASSERT_TRUE(test::runUntil([&] { return pane.devices().size() == 1; }));
  EXPECT_FALSE(shows(pane, "Desk"));
  // The other device's token is refused now, so the sign-out reached the service and did not
  // merely shorten the list.
  EXPECT_EQ(service.request("GET", "/api/v1/me/usage", {}, other.token).status, 401);

  // Sync now runs a sync and reads the devices again.
  service.issueToken({{"user_id", me.userId}, {"device_name", "Phone"}});
  int runs = 0;
  // The signal comes when a run starts and again when it ends, so only the change to true is
  // counted and one run gives 1.
  auto counting = model_->sync.syncingNow.changed().connect([&] {
    if (model_->sync.syncingNow()) ++runs;
  });
  press(*pane.syncButton());
  ASSERT_TRUE(test::runUntil([&] { return pane.devices().size() == 2; }));
  EXPECT_EQ(runs, 1);
  // The handler refers to a local variable, so it is cut off before the test changes the model
  // further.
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
  // The group is hidden as a whole, so no device of the former account stays in sight.
  EXPECT_FALSE(pane.deviceGroup().get_visible());
  EXPECT_TRUE(pane.storage().get_visible());
}

// A file manager on the test's session bus, as the desktop's answers the common interface:
// it notes the addresses it is asked to show.
class FileManagerStandIn {
 public:
  // Registers the object and then asks for the bus name. The pointer to this goes into both
  // callbacks, so the object must stay at its address until it is destroyed.
  FileManagerStandIn() {
    static const char* kXml =
        "<node><interface name='org.freedesktop.FileManager1'>"
        "<method name='ShowItems'><arg type='as' direction='in'/>"
        "<arg type='s' direction='in'/></method></interface></node>";
    info_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // Gives a reference to the process's shared session connection, which the destructor returns.
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const char*, const char*, const char*, const char*,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          GVariantIter* uris = nullptr;
          const char* startup = nullptr;
          // The iterator is new and must be freed; the second string is only borrowed from the
          // parameters and must not be.
          g_variant_get(parameters, "(as&s)", &uris, &startup);
          const char* uri = nullptr;
          // Each address is borrowed as well, and emplace_back makes the copy that outlives the
          // call.
          while (g_variant_iter_next(uris, "&s", &uri))
            static_cast<FileManagerStandIn*>(self)->shown.emplace_back(uri);
          g_variant_iter_free(uris);
          // The method has no results, but the caller still needs this empty reply, or it would
          // wait until its call times out.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr, nullptr, {}};
    // Registered before the name is requested, so that a caller who finds the name owned also
    // finds the object behind it.
    object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1",
                                                info_->interfaces[0], &vtable, this, nullptr,
                                                nullptr);
    // The name is granted through the main loop, not within this call, so a test has to wait for
    // owned before it relies on the manager.
    owner_ = g_bus_own_name_on_connection(
        bus_, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer self) {
          static_cast<FileManagerStandIn*>(self)->owned = true;
        },
        nullptr, this, nullptr);
  }
  ~FileManagerStandIn() {
    // The name goes first, so no new caller is drawn to an object that is about to vanish;
    // connection and description are released last.
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_object_unref(bus_);
    g_dbus_node_info_unref(info_);
  }
  bool owned = false;
  std::vector<std::string> shown;

 private:
  GDBusNodeInfo* info_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint object_ = 0;
  guint owner_ = 0;
};

// The button under a widget that carries this label, or null.
Gtk::Button* buttonLabelled(Gtk::Widget& widget, const std::string& label) {
  // Tests the widget itself before its children, then goes depth first. A hidden button is found
  // too.
  if (auto* button = dynamic_cast<Gtk::Button*>(&widget); button && button->get_label().raw() == label)
    return button;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = buttonLabelled(*child, label)) return found;
  return nullptr;
}

TEST_F(SettingsTest, TheSyncPanesShowChoosesTheDatabaseInTheFileManagerOrOpensItsFolder) {
  std::vector<std::string> opened;
  model_->navigation.openURL = [&](const std::string& url) { opened.push_back(url); };
  // Both addresses are made from the store's own path, escaped as file URIs, so they can be
  // compared with what is sent.
  const std::string file = Glib::filename_to_uri(model_->store->url().string());
  const std::string folder = Glib::filename_to_uri(model_->store->url().parent_path().string());
  // The round with a manager comes first. It is destroyed at the end of that round and gives its
  // name back, so the second finds none and falls back on the folder.
  for (bool fileManager : {true, false}) {
    SCOPED_TRACE(fileManager ? "a file manager offers to show items" : "none does");
    opened.clear();
    // Built in place by emplace(), since the bus callbacks keep its address and a moved object
    // would leave them pointing at the old one.
    std::optional<FileManagerStandIn> manager;
    if (fileManager) {
      manager.emplace();
      ASSERT_TRUE(test::runUntil([&] { return manager->owned; }));
    }
    settings_->showPane("sync");
    settings_->present();
    Gtk::Button* show = buttonLabelled(settings_->sync().storage(), t("mac.sync.show"));
    ASSERT_NE(show, nullptr);
    press(*show);
    if (fileManager) {
      ASSERT_TRUE(test::runUntil([&] { return !manager->shown.empty(); }));
      // The whole list is compared, so a second request for the same file would fail.
      EXPECT_EQ(manager->shown, std::vector<std::string>{file});
      EXPECT_TRUE(opened.empty());
    } else {
      ASSERT_TRUE(test::runUntil([&] { return !opened.empty(); }));
      EXPECT_EQ(opened, std::vector<std::string>{folder});
    }
  }
}

TEST_F(SettingsTest, TheAboutPaneShowsTheVersion) {
  EXPECT_EQ(settings_->about().versionLabel().get_text().raw(),
            t("mac.about.version", {{"version", AboutPane::version()}}));
  // The version text carries something in parentheses after the number, in the manner of "1.2
  // (34)".
  EXPECT_NE(AboutPane::version().find(" ("), std::string::npos);
}

TEST_F(SettingsTest, TheShortcutSheetListsEveryCommandOfItsSurfaceAndCloses) {
  // The route is set before the sheet opens, so the sheet is built for the log page and not for
  // the editor.
  model_->navigation.route = Route::log;
  model_->navigation.showShortcuts = true;
  auto* sheet = dynamic_cast<ShortcutsView*>(window_->view().shortcuts());
  ASSERT_NE(sheet, nullptr);
  const auto& table = CommandTable::shared();
  // Of the commands the editor page does not serve, none is listed.
  auto groups = shortcutGroups(model_->commands.offeredOf(table.surfaces().keys), table);
  // Sizes are asserted before the loops, because the same indexes are then used on both lists and
  // a shorter one would be read past its end.
  ASSERT_EQ(sheet->rows().size(), groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    ASSERT_EQ(sheet->rows()[g].size(), groups[g].size());
    for (size_t i = 0; i < groups[g].size(); ++i) {
      SCOPED_TRACE(groups[g][i]->id);
      EXPECT_EQ(sheet->rows()[g][i].keys->get_text().raw(), groups[g][i]->keysDisplay());
      EXPECT_EQ(sheet->rows()[g][i].title->get_text().raw(), t(groups[g][i]->label));
    }
  }
  // Nothing of the list is cut off unseen: it shows whole, or a scroll bar stays in sight.
  Gtk::ScrolledWindow* scroller = nullptr;
  // A std::function, since the lambda has to call itself by name. The search stops going through
  // children once a scroller is found.
  std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
    if (auto* found = dynamic_cast<Gtk::ScrolledWindow*>(&widget)) scroller = found;
    for (auto* child = widget.get_first_child(); child && !scroller;
         child = child->get_next_sibling())
      find(*child);
  };
  find(*sheet);
  ASSERT_NE(scroller, nullptr);
  ASSERT_TRUE(test::runUntil([&] { return scroller->get_mapped() && scroller->get_height() > 0; }));
  auto rows = scroller->get_vadjustment();
  // Half a pixel is allowed for rounding: 400.3 in a page of 400 counts as whole, while 600 in 400
  // needs a bar that stays in sight.
  if (rows->get_upper() - rows->get_lower() > rows->get_page_size() + 0.5) {
    EXPECT_FALSE(scroller->get_overlay_scrolling()) << "the scroll bar hides until hovered";
    EXPECT_TRUE(scroller->get_vscrollbar()->get_mapped()) << "the list scrolls unseen";
  }
  press(sheet->closeButton());
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.showShortcuts(); }));
  EXPECT_EQ(window_->view().shortcuts(), nullptr);
}

// Adds opening the sheet and typing to the settings fixture; the draft itself lives in the model's
// navigation, not in the form.
class FeedbackSheet : public SettingsTest {
 protected:
  FeedbackForm& open() {
    // Opens through the model, as a command would, and then takes the form from the sheet that the
    // main window shows.
    model_->feedback();
    EXPECT_NE(window_->feedbackSheet(), nullptr);
    auto* form = dynamic_cast<FeedbackForm*>(window_->feedbackSheet()->get_child());
    EXPECT_NE(form, nullptr);
    return *form;
  }
  void type(FeedbackForm& form, const std::string& text) {
    // Replaces the whole text, so each call gives the complete new draft and adds nothing to the
    // old one.
    form.text().get_buffer()->set_text(text);
  }
};

TEST_F(FeedbackSheet, SentFailedAndTypedOverWhileSending) {
  testing::StandInService service;
  AccountInfo me = signIn(service);
  // A pointer, not a reference, because it is set again when the sheet is opened a second time.
  FeedbackForm* form = &open();
  EXPECT_TRUE(form->placeholder().get_visible());
  EXPECT_FALSE(form->sendButton().get_sensitive());
  // Blanks count as text for the placeholder, which goes, but not for sending, which stays
  // disabled.
  type(*form, "  \n ");
  EXPECT_FALSE(form->placeholder().get_visible());
  EXPECT_FALSE(form->sendButton().get_sensitive());

  // Refused by the service: the error shows, the draft stays, typing clears the error.
  service.control(
      "POST", "fail",
      {{"path", "/api/v1/me/feedback"}, {"status", 429}, {"code", "rate_limited"}, {"count", 1}});
  // The prepared failure has a count of 1, so this sending is refused and the next one gets
  // through.
  type(*form, "Too many ideas");
  press(form->sendButton());
  ASSERT_TRUE(test::runUntil([&] { return form->error().get_visible(); }));
  // The code from the service is turned into the application's own sentence about too many
  // messages.
  EXPECT_EQ(form->error().get_text().raw(), t("app.feedback.limited"));
  EXPECT_EQ(model_->navigation.feedbackDraft(), "Too many ideas");
  EXPECT_TRUE(form->sendButton().get_sensitive());
  type(*form, "Too many ideas!");
  EXPECT_FALSE(form->error().get_visible());

  // Typed over while on its way: the new text stays after the success.
  press(form->sendButton());
  EXPECT_EQ(form->sendButton().get_label().raw(), t("app.feedback.sending"));
  EXPECT_FALSE(form->sendButton().get_sensitive());
  // Nothing has run the main loop since the press, so the answer cannot have been handled yet and
  // the text surely changes while the message is on its way.
  type(*form, "Too many ideas! And one more");
  ASSERT_TRUE(test::runUntil([&] { return form->showsSent(); }));
  EXPECT_EQ(model_->navigation.feedbackDraft(), "Too many ideas! And one more");
  auto state = service.control("GET", "state?user_id=" + std::to_string(me.userId));
  // One message only: the refused attempt was not stored.
  ASSERT_EQ(state["feedback"].size(), 1u);
  // The message holds the text as it was at the press, without what was typed afterwards.
  EXPECT_EQ(state["feedback"][0]["message"], "Too many ideas!");

  // Done closes; the next showing starts on the form with the kept text.
  press(form->doneButton());
  ASSERT_TRUE(test::runUntil([&] { return !model_->navigation.feedbackSheet(); }));
  // The form is fetched again, since the one from the first showing need not exist any more.
  form = &open();
  EXPECT_FALSE(form->showsSent());
  EXPECT_EQ(form->text().get_buffer()->get_text().raw(), "Too many ideas! And one more");

  // A plain success empties the draft.
  press(form->sendButton());
  ASSERT_TRUE(test::runUntil([&] { return form->showsSent(); }));
  // This time the text did not change between sending and success, so there is nothing to keep and
  // the draft is emptied.
  EXPECT_EQ(model_->navigation.feedbackDraft(), "");
}

}  // namespace
}  // namespace tvn
