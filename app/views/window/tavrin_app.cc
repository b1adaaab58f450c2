#include "views/window/tavrin_app.h"

#include <glib-unix.h>

#include <cstdlib>

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <giomm/appinfo.h>
#include <gtkmm/settings.h>

#include "account/account.h"
#include "account/release_fetch.h"
#include "account/web_auth.h"
#include "base/app_info.h"
#include "base/diag.h"
#include "base/timing.h"
#include "model/app_model.h"
#include "model/desktop_search.h"
#include "model/l10n.h"
#include "model/language_change.h"
#include "model/system_log.h"
#include "platform/data_folder_lock.h"
#include "platform/defaults.h"
#include "platform/gtk/appearance.h"
#include "platform/login_item.h"
#include "platform/network_path.h"
#include "platform/process_restart.h"
#include "platform/search_provider.h"
#include "platform/updater.h"
#include "store/store.h"
#include "views/shared/anchor.h"
#include "views/window/app_icon.h"
#include "views/window/app_menus.h"
#include "views/window/language_alert.h"
#include "views/window/late_editor.h"
#include "views/log/log_fonts.h"
#include "views/log/quick_note.h"
#include "views/window/main_window.h"
#include "views/shared/pencil_mark.h"
#include "views/settings/settings_window.h"
#include "views/window/store_error_window.h"
#include "views/shared/tokens.h"
#include "views/window/web_engine.h"

namespace tvn {
namespace {

bool relaunchAfterQuit = false;

// The icon every window shows: our own, among the resources GTK's start-up gave the icon
// theme. Drawn for each window as it is realized; the windows made before are given it by
// name, as a default named late does not reach them.
void nameWindowIcon() {
  static bool named = false;
  if (named) return;
  named = true;
  Gtk::Window::set_default_icon_name(AppIcon::kName);
  for (auto* window : Gtk::Window::list_toplevels())
    if (window->get_icon_name().empty()) window->set_icon_name(AppIcon::kName);
}

// The colour under the editor page: the paper token of the appearance in force.
std::string paperColour() {
  return Tok::paper.in(darkAppearance()).css();
}

// The appearance can change while the application runs (the theme setting, or the desktop's
// for the system theme); the editor's paper follows it.
void followPaper(EditorView& editor) {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return;
  auto repaint = [&editor] { editor.setPaper(paperColour()); };
  settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(repaint);
  settings->property_gtk_theme_name().signal_changed().connect(repaint);
}

// The sign-in window is the web engine's; without it there is no sign-in.
Task<std::optional<std::string>> signInWindow(Gtk::Window* over, std::string address) {
  auto* engine = WebEngine::shared();
  if (!engine) throw WebAuthError("the web engine is missing");
  co_return co_await engine->signIn(over, std::move(address));
}

// The end of the quit: by now the page is flushed and the window gone. The unique name is
// given back to the bus and waited for, so the new process becomes the primary instance;
// the display connection (with the hot key's grab), the bus and the database close as the
// image is replaced. On failure the process simply ends, as a quit does.
void relaunchIfAsked(Gio::Application& app) {
  if (auto bus = app.get_dbus_connection()) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus->gobj(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", app.get_id().c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_dbus_connection_flush_sync(bus->gobj(), nullptr, nullptr);
  }
  replaceProcess("/proc/self/exe", relaunchArguments(launchArguments()));
}

// The largest monitor's size in points: sizes read back from the defaults never exceed it.
std::optional<LaunchSnapshot::Size> largestScreen() {
  auto display = Gdk::Display::get_default();
  if (!display) return std::nullopt;
  auto monitors = display->get_monitors();
  std::optional<LaunchSnapshot::Size> largest;
  for (guint i = 0; i < monitors->get_n_items(); ++i) {
    auto monitor = std::dynamic_pointer_cast<Gdk::Monitor>(monitors->get_object(i));
    if (!monitor) continue;
    Gdk::Rectangle area;
    monitor->get_geometry(area);
    if (!largest || area.get_width() * area.get_height() > largest->width * largest->height)
      largest = LaunchSnapshot::Size{double(area.get_width()), double(area.get_height())};
  }
  return largest;
}

// Takes the data folder for this process's whole life. The lock, which says whether the
// folder may be used, and why not.
const DataFolderLock& holdDataFolder() {
  Defaults::makeDataDir();
  static DataFolderLock lock(Defaults::dataDir());
  return lock;
}

}  // namespace

Glib::RefPtr<TavrinApp> TavrinApp::create() {
  return Glib::make_refptr_for_instance(new TavrinApp());
}

TavrinApp::TavrinApp()
    : Gtk::Application(AppInfo::shared().id.empty() ? "com.tavrin.mac" : AppInfo::shared().id,
                       Gio::Application::Flags::HANDLES_COMMAND_LINE) {
  // Before the start-up, which adds the resource's icon folder to the icon theme.
  AppIcon::registerResource();
  set_resource_base_path(AppIcon::kResourceBase);
  add_main_option_entry(Gio::Application::OptionType::BOOL, "login", '\0',
                        "Started by the login item");
  add_main_option_entry(Gio::Application::OptionType::STRING, "open", '\0',
                        "Opens the draft with this uid", "UID");
  add_main_option_entry(Gio::Application::OptionType::BOOL, "quick-note", '\0',
                        "Shows the Quick Note panel");
}

void TavrinApp::on_startup() {
  // Before anything reads or writes the data folder: a copy already running on another
  // session bus keeps it, and this one only says so; so it does when the folder cannot be
  // locked against such a copy.
  if (const auto& lock = holdDataFolder(); !lock.usable()) {
    Gtk::Application::on_startup();
    return showStoreError(
        lock.state() == DataFolderLock::State::inUse ? t("app.store.in_use") : lock.reason(),
        Defaults::dataDir().string());
  }
  AppModel::readListAhead();
  Gtk::Application::on_startup();
  useSystemLog();

  // The model has its editor page from the start; the web view behind it is made once the
  // main window has drawn its first frame (see startEditor).
  ModelServices services;
  services.makeEditor = [this](const BootInputs& boot, std::function<BootInputs()> current,
                               PageLinks links) {
    auto editor =
        std::make_unique<LateEditor>(boot, std::move(current), std::move(links), paperColour());
    editor_ = editor.get();
    followPaper(*editor);
    editor->onStarted = [this] { showEditorView(); };
    return editor;
  };
  services.flushForQuit = [this](std::function<void()> done) {
    if (!editor_) return done();
    [](EditorPage* page, std::function<void()> finished) -> Task<void> {
      co_await page->flush();
      finished();
    }(editor_, std::move(done))
                                                                .detach();
  };
  services.snapshotForQuit = [this](auto done) {
    if (!editor_) return done(std::nullopt, 0, 0);
    editor_->snapshot(std::move(done));
  };
  services.watchActivation = [this](std::function<void()> onActive) {
    activationWatchers_.push_back(std::move(onActive));
  };
  services.watchNetwork = [](auto onUpdate) { NetworkPath::watch(std::move(onUpdate)); };
  services.applyAppearance = [](const std::string& appearance) { Appearance::apply(appearance); };
  services.screenSize = &largestScreen;
  try {
    model_ = &AppModel::launch(std::move(services));
  } catch (const StoreError& e) {
    return showStoreError(e.what(), e.file().string());
  }
  model_->navigation.openMainWindow = [this] { openMainWindow(); };
  QuickNote::shared().attach(*model_, [this](Gtk::Window& panel) { add_window(panel); });
  model_->navigation.openSettings = [this] { openSettings(); };
  model_->navigation.openURL = [](const std::string& url) {
    try {
      Gio::AppInfo::launch_default_for_uri(url);
    } catch (const Glib::Error& e) {
      diag("open " + url + ": " + e.what());
    }
  };
  model_->ask = [this](const Question& question, std::function<void()> confirmed) {
    Gtk::Window* over = mainWindow_ && mainWindow_->get_visible() ? mainWindow_.get() : nullptr;
    LanguageAlert::ask(over, question, std::move(confirmed));
  };
  model_->sync.webAuth = [this](std::string address) {
    Gtk::Window* over = mainWindow_ && mainWindow_->get_visible() ? mainWindow_.get() : nullptr;
    return signInWindow(over, std::move(address));
  };
  // Starting again in a new language: the quit runs as always, and the new process replaces
  // this one only at its very end (see relaunchIfAsked).
  model_->relaunch = [this] {
    relaunchAfterQuit = true;
    requestQuit();
  };
  signal_shutdown().connect(
      [this] {
        model_->library.dragFiles.removeAll();
        Defaults::flush();
        if (relaunchAfterQuit) relaunchIfAsked(*this);
      },
      true);

  add_action("quit", [this] { requestQuit(); });
  set_accel_for_action("app.quit", "<Control>q");
  add_action("settings", [this] { openSettings(); });
  // The account menu and the settings' account pane name these.
  add_action("sign-in", [this] { model_->sync.signIn().detach(); });
  add_action("sign-out", [this] { model_->sync.confirmSignOut(); });
  set_accel_for_action("app.settings", "<Control>comma");
  auto& menus = AppMenus::install(*this, *model_, [this] { openMainWindow(); });
  menus.anchorView = [](const std::string& key) { return Anchor::view(key); };
  menubar_ = menus.menubar();

  // A quit from the session (a signal) takes the same road as the quit action.
  g_unix_signal_add(
      SIGTERM,
      [](gpointer self) -> gboolean {
        static_cast<TavrinApp*>(self)->requestQuit();
        return G_SOURCE_REMOVE;
      },
      this);
  g_unix_signal_add(
      SIGINT,
      [](gpointer self) -> gboolean {
        static_cast<TavrinApp*>(self)->requestQuit();
        return G_SOURCE_REMOVE;
      },
      this);

  watchKeepRunning();
  exportSearchProvider();
}

TavrinApp::~TavrinApp() = default;

void TavrinApp::showStoreError(const std::string& reason, const std::string& file) {
  storeError_ = std::make_unique<StoreErrorWindow>(reason, file);
  add_window(*storeError_);
  add_action("quit", [this] { storeError_->close(); });
  set_accel_for_action("app.quit", "<Control>q");
}

void TavrinApp::exportSearchProvider() {
  auto bus = get_dbus_connection();
  if (!bus) return;  // no session bus: nothing can search
  searchProvider_ = std::make_unique<SearchProvider>(
      DesktopSearch::shared().index(),
      SearchProvider::Handlers{
          [this](const std::string& uid) { model_->navigation.openFromSearch(uid); },
          [this] { openMainWindow(); }});
  searchProvider_->exportOn(bus->gobj());
}

int TavrinApp::on_command_line(const Glib::RefPtr<Gio::ApplicationCommandLine>& line) {
  const int status = runCommandLine(line);
  // A launch that shows no main window (the login, the Quick Note panel alone, a wrong uid)
  // names the windows' icon and starts the editor now; the main window does both after its
  // first frame.
  if (!mainWindow_ || !mainWindow_->get_visible()) {
    nameWindowIcon();
    Glib::signal_idle().connect_once([this] {
      startEditor();
      readNotes();
    });
  }
  return status;
}

int TavrinApp::runCommandLine(const Glib::RefPtr<Gio::ApplicationCommandLine>& line) {
  auto options = line->get_options_dict();
  bool login = false;
  options->lookup_value("login", login);
  Glib::ustring open;
  options->lookup_value("open", open);
  bool quickNote = false;
  options->lookup_value("quick-note", quickNote);
  static bool launched = false;
  if (!model_) {
    if (storeError_) storeError_->present();
    return 1;
  }
  // Checked before anything happens: a wrong uid opens no window, and a process started
  // only for it ends.
  if (!open.empty() && !Store::isUid(open.raw())) {
    line->printerr("tavrin: --open takes the uid of a draft\n");
    if (!launched) requestQuit();
    return 1;
  }
  if (!launched) {
    launched = true;
    LoginItem::setLaunchedAtLogin(login);
    launchSteps();
    // A launch at login shows nothing, yet keeps the hot key, Quick Note and sync running
    // until the user quits, whether or not keepRunning would hold the application.
    if (LoginItem::launchedAtLogin()) hold();
    if (LoginItem::launchedAtLogin() && open.empty() && !quickNote) return 0;
  }
  // The panel alone: the main window stays where it is (desktops without a global hot key
  // bind this command to the keys instead).
  if (quickNote && open.empty()) {
    QuickNote::shared().show();
    return 0;
  }
  if (!open.empty()) {
    model_->navigation.openFromSearch(open.raw());
    return 0;
  }
  openMainWindow();
  return 0;
}

void TavrinApp::launchSteps() {
  Timing::mark("app.launched");
  if (LoginItem::launchedAtLogin()) {
    // A login launch stays in the background: the window is simply not shown.
    Timing::mark("app.hidden");
  }
  model_->preferences.applyAppearance();
  wireUpdater();
  if (AppModel::registersHotKey()) QuickNote::shared().registerHotKey();
}

// The updater reads the feed from the service the account talks to and offers a newer
// release as a notice whose button opens its download page.
void TavrinApp::wireUpdater() {
  auto& updater = Updater::shared();
  if (!updater.hasController()) return;
  updater.fetchFeed = [] { return fetchReleaseFeed(Account::server(), releaseFeedPath()); };
  updater.offer = [this](const Release& release) {
    model_->say(t("mac.update.available", {{"version", release.version}}), t("mac.update.download"),
                [this, page = release.page] { model_->navigation.openURL(page); });
  };
  updater.quiet = [this](std::optional<FeedVerdict> verdict) {
    model_->say(t(verdict == FeedVerdict::notNewer ? "mac.update.none" : "mac.update.failed"));
  };
  add_action("check-updates", [] { Updater::shared().checkNow(true).detach(); });
}

void TavrinApp::openMainWindow() {
  if (!mainWindow_) {
    mainWindow_ = std::make_unique<MainWindow>(*model_, menubar_);
    // Neither the editor's web engine nor the icon for the window manager is needed for the
    // first frame. The editor's processes start first: the page is what the user waits for
    // next, and its processes take longest to come up.
    mainWindow_->afterFirstFrame = [this] {
      startEditor();
      nameWindowIcon();
      Glib::signal_idle().connect_once([this] { readNotes(); });
      // The log's faces take a while to unpack and load; started now, they are there by the
      // time the log is opened, rather than arriving while it is read.
      Glib::signal_idle().connect_once([] { LogFonts::shared().load(); }, Glib::PRIORITY_LOW);
    };
    showEditorView();
    mainWindow_->set_hide_on_close(true);
    mainWindow_->property_is_active().signal_changed().connect([this] {
      if (!mainWindow_->is_active()) return;
      for (const auto& watcher : activationWatchers_) watcher();
    });
    mainWindow_->signal_close_request().connect(
        [this] {
          if (model_->quitsWhenLastWindowCloses()) requestQuit();
          return false;  // hide; the process stays while keepRunning holds it
        },
        false);
  }
  // A hidden window leaves the application, and with it the application's actions and
  // accelerators; it joins again each time it shows.
  if (!mainWindow_->get_application()) add_window(*mainWindow_);
  mainWindow_->present();
}

// The start-up leaves the notes unread, so that nothing they cost comes before the window;
// read once it is up, they are there for the log and Quick Note's tag completion before the
// user gets to either.
void TavrinApp::readNotes() {
  if (notesRead_ || !model_) return;
  notesRead_ = true;
  model_->log.reload();
}

void TavrinApp::startEditor() {
  if (!editor_ || editor_->started()) return;
  auto* engine = WebEngine::shared();
  if (!engine) return;  // the window goes on without its editor; the log says why
  editor_->start(*engine);
}

// The web view goes into the main window's editor pane once both exist.
void TavrinApp::showEditorView() {
  if (mainWindow_ && editor_ && editor_->view()) mainWindow_->showEditorView(*editor_->view());
}

void TavrinApp::openSettings() {
  if (!settingsWindow_) settingsWindow_ = std::make_unique<SettingsWindow>(*model_);
  // A hidden window leaves the application; it joins again each time it shows.
  add_window(*settingsWindow_);
  settingsWindow_->present();
}

// While keepRunning is on, the application holds itself so that it outlives its windows.
void TavrinApp::watchKeepRunning() {
  auto sync = [this] {
    bool want = model_->preferences.keepRunning();
    if (want && !held_) hold();
    if (!want && held_) release();
    held_ = want;
  };
  sync();
  model_->preferences.keepRunning.changed().connect(sync);
}

void TavrinApp::requestQuit() {
  if (quitting_) return;
  quitting_ = true;
  if (mainWindow_ && mainWindow_->get_visible()) mainWindow_->saveFrame();
  hold();  // the process stays while the page is flushed, even with no window left
  model_->prepareToQuit([this] {
    release();
    quit();
  });
}

}  // namespace tvn
