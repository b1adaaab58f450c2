// Start-up and quit of the model: the order of start-up is fixed because each step reads
// what the one before it settled (the account picks the database, the database the current
// draft, the current draft the resume state and the editor's first record).
#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <utility>

#include "account/account.h"
#include "account/safari_bridge.h"
#include "base/diag.h"
#include "base/timing.h"
#include "model/app_model.h"
#include "model/desktop_search.h"
#include "model/draft_search.h"
#include "model/l10n.h"
#include "model/launch_snapshot.h"
#include "model/record_json.h"
#include "platform/defaults.h"
#include "store/list_read.h"

namespace tvn {
namespace {

constexpr double kTrashAge = 2'592'000;  // 30 days
AppModel* sharedModel = nullptr;

// The list read ahead of the launch, and the file it is read from.
struct ListAhead {
  std::filesystem::path file;
  std::future<std::optional<ListRead>> read;
};

ListAhead& listAhead() {
  static ListAhead ahead;
  return ahead;
}

// The list read ahead of `store`'s file, when nothing has written to it since; waits for the
// read, which has had the window system's start to run and is never longer than reading the
// list here. Taken once.
std::optional<std::vector<DocRow>> takeListAhead(const Store& store) {
  auto& ahead = listAhead();
  if (!ahead.read.valid()) return std::nullopt;
  auto read = ahead.read.get();
  if (!read || ahead.file != store.url() || !read->current()) return std::nullopt;
  return std::move(read->rows);
}

std::set<std::string> readSet(const char* key) {
  auto list = Defaults::getStrings(key).value_or(std::vector<std::string>{});
  return {list.begin(), list.end()};
}

}  // namespace

AppModel& AppModel::launch(ModelServices services) {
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
  library.closedGroups.init(readSet("closedGroups"));
  library.closedFolders.init(readSet("closedFolders"));
  sync.accountZone.init(Defaults::getString("account.zone"));
  init();
}

AppModel::~AppModel() {
  *alive_ = false;
}

std::filesystem::path AppModel::storeFile(const std::optional<AccountInfo>& account) {
  auto dir = Defaults::dataDir();
  return account ? dir / "accounts" / (account->key() + ".sqlite") : dir / "drafts.sqlite";
}

void AppModel::readListAhead() {
  auto file = storeFile(Account::stored());
  listAhead() = {file, std::async(std::launch::async, [file] { return ListRead::of(file); })};
}

std::unique_ptr<Store> AppModel::openStore(const std::optional<AccountInfo>& account) {
  Defaults::makeDataDir();
  auto file = storeFile(account);
  // Without its database the application can do nothing useful; the caller says so.
  try {
    return std::make_unique<Store>(file);
  } catch (const StoreError& e) {
    diag(std::string("Cannot open the drafts database: ") + e.what() + " (" + e.file().string() +
         ")");
    throw;
  } catch (const std::exception& e) {
    diag(std::string("Cannot open the drafts database: ") + e.what() + " (" + file.string() + ")");
    throw StoreError::open(e.what(), file);
  }
}

void AppModel::init() {
  Timing::mark("model.init");
  // An account found in the keyring on a first run (no profile yet) arrives later, from the
  // worker that reads it, and is taken over as at sign-in.
  auto loaded = Account::load([this, alive = alive_](AccountInfo restored) {
    if (*alive && !sync.account()) sync.adopt(std::move(restored)).detach();
  });
  SafariBridge::share(loaded);
  SafariBridge::probe();
  Timing::mark("model.account");

  auto opened = openStore(loaded);
  Timing::mark("model.store");
  opened->purgeTrash(kTrashAge);
  auto loadedPrefs = Prefs::load();
  auto ahead = takeListAhead(*opened);
  auto list = ahead ? std::move(*ahead) : opened->list();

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

  sync.account.init(loaded);
  store = std::move(opened);
  preferences.prefs.init(loadedPrefs);
  library.docs.init(std::move(list));
  library.folders.init(store->folders());
  navigation.currentUid.init(current);
  preferences.keepRunning.init(Defaults::getBool("keepRunning").value_or(true));
  sync.syncStatus.init(loaded ? SyncStatus::synced : SyncStatus::local);
  // Changes the store refused until the last quit go in before the page reads any draft.
  session.refusedSaves().restore(store->url());
  log.restore(store->url());
  Timing::mark("model.list");

  // The resume state is one-shot: it is removed as soon as it is read, used or not.
  if (Defaults::contains("resume")) {
    auto resume = Defaults::getJson("resume");
    Defaults::remove("resume");
    if (resume && resume->is_object() && resume->contains("uid") && (*resume)["uid"].is_string() &&
        (*resume)["uid"].get<std::string>() == current)
      session.startPlace_ = *resume;
  }

  Json first;
  if (auto record = store->record(current)) {
    first = recordJson(*record);
  } else {
    first = session.blank(current);
  }
  if (services().makeEditor)
    session.editor = services().makeEditor(
        session.bootInputs(first, session.startPlace_), [this] { return session.currentBoot(); },
        session.links());
  Timing::mark("model.webview");

  navigation.shownUid = current;
  if (const DocRow* row = library.docRow(current)) {
    navigation.liveTitle.init(row->title);
    navigation.liveHint.init(row->firstSentence());
  }
  navigation.launchSnapshot.init(LaunchSnapshot::load(
      current, services().screenSize ? services().screenSize() : std::nullopt));

  DesktopSearch::shared().use(*store, loaded ? std::optional(loaded->key()) : std::nullopt);
  library.draftsChanged().connect([this] {
    DesktopSearch::shared().changed();
    if (store) DraftSearch::shared().changed(*store);
  });
  sync.pendingDrafts.init(store->pendingCount());
  wireObservers();
  if (services().watchNetwork)
    services().watchNetwork([this](bool usable) { sync.pathUpdated(usable); });
  Timing::mark("model.ready");
}

void AppModel::wireObservers() {
  sync.quota.onSet([this] { sync.quotaChanged(); });
  library.docs.onSet([this] {
    if (library.dropLanding()) library.dropLanding = std::nullopt;
    if (library.dropInto()) library.dropInto = std::nullopt;
  });
  navigation.route.onSet([this] {
    if (navigation.route() != Route::log && log.logMatter()) log.logMatter = std::nullopt;
  });
  library.closedGroups.onSet([this] {
    Defaults::setStrings("closedGroups",
                         {library.closedGroups().begin(), library.closedGroups().end()});
  });
  library.closedFolders.onSet([this] {
    Defaults::setStrings("closedFolders",
                         {library.closedFolders().begin(), library.closedFolders().end()});
  });
  preferences.keepRunning.onSet(
      [this] { Defaults::setBool("keepRunning", preferences.keepRunning()); });
  preferences.wirePrefs();
  sync.accountZone.onSet([this] {
    if (sync.accountZone())
      Defaults::setString("account.zone", *sync.accountZone());
    else
      Defaults::remove("account.zone");
  });
}

namespace {

// An operation's end or its time limit, whichever comes first, runs the waiting step once.
struct OnceDone {
  std::function<void()> then;
  sigc::connection timer;
  std::int64_t began = g_get_monotonic_time();
  void fire() {
    timer.disconnect();
    if (auto run = std::exchange(then, nullptr)) run();
  }
};

}  // namespace

void AppModel::withinASecond(const std::function<void(std::function<void()>)>& start,
                             std::function<void()> then) {
  auto once = std::make_shared<OnceDone>();
  once->then = std::move(then);
  once->timer = Glib::signal_timeout().connect(
      [once] {
        once->fire();
        return false;
      },
      1000);
  start([once] { once->fire(); });
}

void AppModel::whileThePageAnswers(const std::function<void(std::function<void()>)>& start,
                                   std::function<void()> then) {
  constexpr std::int64_t kQuiet = G_USEC_PER_SEC;
  constexpr std::int64_t kLongest = 10 * G_USEC_PER_SEC;
  auto once = std::make_shared<OnceDone>();
  once->then = std::move(then);
  once->timer = Glib::signal_timeout().connect(
      [this, alive = alive_, once] {
        const std::int64_t now = g_get_monotonic_time();
        const std::int64_t heard = std::max(*alive ? session.lastHeard() : 0, once->began);
        if (now - heard < kQuiet && now - once->began < kLongest) return true;
        once->fire();
        return false;
      },
      100);
  start([once] { once->fire(); });
}

void AppModel::prepareToQuit(std::function<void()> done) {
  Timing::mark("quit");
  auto finish = [done = std::move(done)] {
    Timing::mark("quit.done");
    done();
  };
  auto snapshot = [this, alive = alive_, finish] {
    // The page has flushed (or had its second): nothing typed is lost by quitting now.
    if (*alive) {
      session.refusedSaves().keepForNextLaunch(store->url());
      log.keepForNextLaunch(store->url());
    }
    if (!*alive || !navigation.window || !navigation.window->isVisible() ||
        navigation.route() != Route::doc || !navigation.editorShown() || navigation.inFocus() ||
        !services().snapshotForQuit)
      return finish();
    // The picture is saved only when it comes in time, and only for the draft it shows.
    auto inTime = std::make_shared<bool>(true);
    withinASecond(
        [this, uid = navigation.currentUid(), inTime](std::function<void()> arrived) {
          services().snapshotForQuit(
              [uid, arrived, inTime](std::optional<std::string> png, double width, double height) {
                if (png && *inTime) LaunchSnapshot::save(*png, uid, width, height);
                arrived();
              });
        },
        [inTime, finish] {
          *inTime = false;
          finish();
        });
  };
  if (!services().flushForQuit) return snapshot();
  whileThePageAnswers(services().flushForQuit, snapshot);
}

int64_t AppModel::clock() {
  return writeClock_.next();
}

}  // namespace tvn
