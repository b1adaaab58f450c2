// Start-up and quit of the model: the order of start-up is fixed because each step reads
// what the one before it settled (the account picks the database, the database the current
// draft, the current draft the resume state and the editor's first record).
#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "account/account.h"
#include "account/safari_bridge.h"
#include "base/timing.h"
#include "model/app_model.h"
#include "model/desktop_search.h"
#include "model/l10n.h"
#include "model/launch_snapshot.h"
#include "model/record_json.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

constexpr double kTrashAge = 2'592'000;  // 30 days
AppModel* sharedModel = nullptr;

std::set<std::string> readSet(const char* key) {
  auto list = Defaults::getStrings(key).value_or(std::vector<std::string>{});
  return {list.begin(), list.end()};
}

}  // namespace

AppModel& AppModel::start(ModelServices services) {
  if (!sharedModel) sharedModel = new AppModel(std::move(services));  // lives until exit
  return *sharedModel;
}

AppModel* AppModel::sharedOrNull() {
  return sharedModel;
}

AppModel& AppModel::shared() {
  g_assert(sharedModel);
  return *sharedModel;
}

AppModel::AppModel(ModelServices services) : services_(std::move(services)) {
  closedGroups.init(readSet("closedGroups"));
  closedFolders.init(readSet("closedFolders"));
  accountZone.init(Defaults::getString("account.zone"));
  init();
}

AppModel::~AppModel() {
  *alive_ = false;
  if (syncTimer) syncTimer->disconnect();
}

std::unique_ptr<Store> AppModel::openStore(const std::optional<AccountInfo>& account) {
  Defaults::makeDataDir();
  auto dir = Defaults::dataDir();
  auto file = account ? dir / "accounts" / (account->key() + ".sqlite") : dir / "drafts.sqlite";
  try {
    return std::make_unique<Store>(file);
  } catch (const std::exception& e) {
    // Without its database the application can do nothing useful.
    g_error("Cannot open the drafts database: %s", e.what());
  }
  return nullptr;
}

void AppModel::init() {
  Timing::mark("model.init");
  auto loaded = Account::load();
  SafariBridge::share(loaded);
  SafariBridge::probe();
  Timing::mark("model.account");

  auto opened = openStore(loaded);
  Timing::mark("model.store");
  opened->purgeTrash(kTrashAge);
  auto loadedPrefs = Prefs::load();
  auto list = opened->list();

  auto isLive = [&](const std::string& uid) {
    return std::any_of(list.begin(), list.end(),
                       [&](const DocRow& d) { return d.uid == uid && !d.deletedAt; });
  };
  std::string current;
  if (auto last = Defaults::getString("lastUid"); last && isLive(*last)) {
    current = *last;
  } else if (auto live = std::find_if(list.begin(), list.end(),
                                      [](const DocRow& d) { return !d.deletedAt; });
             live != list.end()) {
    current = live->uid;
  } else {
    current = Store::newUid();
  }

  account.init(loaded);
  store = std::move(opened);
  prefs.init(loadedPrefs);
  docs.init(std::move(list));
  folders.init(store->folders());
  currentUid.init(current);
  keepRunning.init(Defaults::getBool("keepRunning").value_or(true));
  syncStatus.init(loaded ? SyncStatus::synced : SyncStatus::local);
  Timing::mark("model.list");

  // The resume state is one-shot: it is removed as soon as it is read, used or not.
  if (Defaults::contains("resume")) {
    auto resume = Defaults::getJson("resume");
    Defaults::remove("resume");
    if (resume && resume->is_object() && resume->contains("uid") && (*resume)["uid"].is_string() &&
        (*resume)["uid"].get<std::string>() == current)
      startPlace_ = *resume;
  }

  Json first;
  if (auto record = store->record(current)) {
    first = recordJson(*record);
  } else {
    first = blank(current);
  }
  if (services_.makeEditor)
    editor = services_.makeEditor(bootInputs(first, startPlace_), [this] { return currentBoot(); });
  Timing::mark("model.webview");

  for (const auto& d : docs()) {
    if (d.uid == current) {
      liveTitle.init(d.title);
      liveHint.init(d.firstSentence());
      break;
    }
  }
  launchSnapshot.init(LaunchSnapshot::load(current));

  if (editor) {
    editor->onMessage = [this](const std::string& type, const Json& body) { handle(type, body); };
    editor->onStore = [this](const std::string& op, const Json& body) {
      return handleStore(op, body);
    };
    editor->token = [this]() -> std::optional<std::string> {
      if (!account()) return std::nullopt;
      return Account::token();
    };
  }
  DesktopSearch::shared().use(*store, loaded ? std::optional(loaded->key()) : std::nullopt);
  draftsChanged_.connect([] { DesktopSearch::shared().changed(); });
  pendingDrafts.init(store->pendingCount());
  wireObservers();
  if (services_.watchNetwork) services_.watchNetwork([this](bool usable) { pathUpdated(usable); });
  Timing::mark("model.ready");
}

BootInputs AppModel::bootInputs(const Json& first, const std::optional<Json>& place) const {
  BootInputs in;
  in.locale = L10n::locale();
  in.prefs = prefs().forWeb();
  in.first = first;
  in.signedIn = account().has_value();
  in.place = place;
  in.session = Defaults::getString("session.settings");
  in.log = Defaults::getString("log.pending");
  in.server = Account::server();
  in.translations = L10n::raw();
  return in;
}

BootInputs AppModel::currentBoot() const {
  auto record = store->record(currentUid());
  return bootInputs(record ? recordJson(*record) : blank(currentUid()), std::nullopt);
}

void AppModel::wireObservers() {
  quota.onSet([this] { quotaChanged(); });
  docs.onSet([this] {
    if (dropLanding()) dropLanding = std::nullopt;
    if (dropInto()) dropInto = std::nullopt;
  });
  route.onSet([this] {
    if (route() != Route::log && logMatter()) logMatter = std::nullopt;
  });
  closedGroups.onSet([this] {
    Defaults::setStrings("closedGroups", {closedGroups().begin(), closedGroups().end()});
  });
  closedFolders.onSet([this] {
    Defaults::setStrings("closedFolders", {closedFolders().begin(), closedFolders().end()});
  });
  keepRunning.onSet([this] { Defaults::setBool("keepRunning", keepRunning()); });
  wirePrefs();
  accountZone.onSet([this] {
    if (accountZone())
      Defaults::setString("account.zone", *accountZone());
    else
      Defaults::remove("account.zone");
  });
}

void AppModel::pathUpdated(bool usable) {
  online = usable;
  // Every usable update counts while syncing runs, not only a change from offline.
  if (online() && account() && syncTimer) syncSoon();
}

void AppModel::waitOnMainLoop(const std::function<void(std::function<void()>)>& start) {
  auto finished = std::make_shared<bool>(false);
  start([finished] { *finished = true; });
  auto context = Glib::MainContext::get_default();
  const auto deadline = g_get_monotonic_time() + G_USEC_PER_SEC;
  while (!*finished && g_get_monotonic_time() < deadline) {
    // A short timer bounds each blocking iteration to 10 ms.
    auto tick = Glib::signal_timeout().connect([] { return false; }, 10);
    context->iteration(true);
    tick.disconnect();
  }
}

void AppModel::prepareToQuit() {
  Timing::mark("quit");
  if (services_.flushForQuit) waitOnMainLoop(services_.flushForQuit);
  if (window && window->isVisible() && route() == Route::doc && editorShown() && !inFocus() &&
      services_.snapshotForQuit) {
    std::optional<std::string> png;
    double width = 0, height = 0;
    waitOnMainLoop([&](std::function<void()> done) {
      services_.snapshotForQuit([&, done](std::optional<std::string> picture, double w, double h) {
        png = std::move(picture);
        width = w;
        height = h;
        done();
      });
    });
    if (png) LaunchSnapshot::save(*png, currentUid(), width, height);
  }
  Timing::mark("quit.done");
}

Json AppModel::blank(const std::string& uid) {
  return Json{{"uid", uid},    {"title", ""},     {"y_state", nullptr}, {"y_seq", 0},
              {"snap_seq", 0}, {"json", nullptr}, {"on_server", false}, {"remote_seq", 0}};
}

int64_t AppModel::toInt(const Json* value) {
  if (!value) return 0;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_number_integer()) return value->get<int64_t>();
  if (value->is_number_unsigned()) return static_cast<int64_t>(value->get<uint64_t>());
  if (value->is_number_float()) {
    double d = value->get<double>();
    if (!std::isfinite(d)) return 0;
    return static_cast<int64_t>(std::trunc(d));
  }
  return 0;
}

int64_t AppModel::toInt(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  auto it = object.find(key);
  return it == object.end() ? 0 : toInt(&*it);
}

void AppModel::toggleGroup(const std::string& key) {
  auto groups = closedGroups();
  if (!groups.erase(key)) groups.insert(key);
  closedGroups = std::move(groups);
}

void AppModel::applyAppearance() {
  if (!services_.applyAppearance) return;
  const auto& theme = prefs().theme;
  services_.applyAppearance(theme == "ink" ? "dark" : theme == "system" ? "system" : "light");
}

int64_t AppModel::clock() {
  return writeClock_.next();
}

}  // namespace tvn
