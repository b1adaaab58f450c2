// AppModel: the one model object. It owns the open store and the editor page, holds every
// piece of state the views show, and carries the operations of the library, the editor
// bridge, sync and the notes log. Views read its properties, subscribe to their `changed()`
// signals and call its operations. Main thread only; there are no locks.
//
// Its implementation is split by area: startup.cc (start-up and quit), and one file per
// family of operations.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account_info.h"
#include "account/sync_status.h"
#include "model/boot_script.h"
#include "model/command_table.h"
#include "model/commands_port.h"
#include "model/drag_out.h"
#include "model/editor_page.h"
#include "model/folder_menu_item.h"
#include "model/language_change.h"
#include "model/launch_snapshot.h"
#include "model/navigation.h"
#include "model/observed.h"
#include "model/prefs.h"
#include "model/prefs_change.h"
#include "model/starter.h"
#include "model/state_types.h"
#include "model/window_port.h"
#include "model/write_clock.h"
#include "store/rows.h"
#include "store/store.h"

namespace tvn {

// What the model is given by whoever starts it: the application supplies the real web view,
// network watcher and keyring-backed account; tests supply fakes.
// The pencil's quota when a limit applies: uses left, the limit, and uses made.
struct QuotaLimit {
  int64_t left = 0;
  int64_t limit = 0;
  int64_t used = 0;
  bool operator==(const QuotaLimit&) const = default;
};

struct ModelServices {
  // Makes the editor page, booting with `boot`. Called once, during start-up. `current`
  // gives the state to boot with again after the page's process ended.
  std::function<std::unique_ptr<EditorPage>(const BootInputs& boot,
                                            std::function<BootInputs()> current)>
      makeEditor;
  // Starts watching the network; the callback gets whether the path is usable, on the main
  // loop, at start and on every change.
  std::function<void(std::function<void(bool usable)>)> watchNetwork;
  // Evaluates the page's flush for the quit path; `done` is called when it settles.
  std::function<void(std::function<void()> done)> flushForQuit;
  // Takes a PNG picture of the editor for the launch snapshot; `done` gets nothing on failure.
  std::function<void(
      std::function<void(std::optional<std::string> png, double width, double height)>)>
      snapshotForQuit;
  // Applies light, dark or the system's appearance ("light", "dark", "system").
  std::function<void(const std::string& appearance)> applyAppearance;
  // Calls back each time the application becomes active (a window gains focus).
  std::function<void(std::function<void()>)> watchActivation;
};

class AppModel {
 public:
  // The single instance. `start` makes it once; `shared` returns it (null before start).
  static AppModel& start(ModelServices services);
  static AppModel* sharedOrNull();
  static AppModel& shared();

  // Tests build their own instances instead of the shared one.
  explicit AppModel(ModelServices services);
  ~AppModel();
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  // ---- Stored state ----
  std::unique_ptr<Store> store;
  std::unique_ptr<EditorPage> editor;
  Observed<std::vector<DocRow>> docs;
  Observed<std::optional<DropLanding>> dropLanding;
  Observed<std::optional<std::string>> dropInto;
  Observed<std::vector<FolderRow>> folders;
  Observed<std::vector<NoteRow>> notes;
  Observed<std::optional<std::string>> logMatter;
  Observed<bool> dragging{false};
  SideGroup dragFrom;
  int dragStarts = 0;
  Observed<std::set<std::string>> closedGroups;
  Observed<std::set<std::string>> closedFolders;
  Observed<std::optional<std::string>> renamingFolder;
  Observed<std::function<void()>> noticeUndo;
  Observed<std::optional<std::string>> noticeAction;
  Observed<std::optional<std::string>> draftsFolder;
  Observed<Route> route{Route::doc};
  Observed<std::string> currentUid;
  Observed<std::string> liveTitle;
  Observed<std::string> liveHint;
  Observed<Stats> stats;
  Observed<Prefs> prefs;
  Observed<bool> keepRunning{true};
  Observed<bool> showPalette{false};
  Observed<bool> showShortcuts{false};
  Observed<bool> feedbackSheet{false};
  Observed<std::string> feedbackDraft;
  Observed<bool> reading{false};
  Observed<bool> inFocus{false};
  Observed<bool> focusChrome{false};
  Observed<SplitVisibility> sidebar{SplitVisibility::all};
  Observed<DraftsFilter> draftsFilter{DraftsFilter::all};
  Observed<std::set<std::string>> chosen;
  Observed<std::optional<std::string>> notice;
  Observed<std::optional<LaunchSnapshot::Picture>> launchSnapshot;
  Observed<bool> editorShown{false};
  Observed<std::optional<AccountInfo>> account;
  Observed<SyncStatus> syncStatus{SyncStatus::local};
  Observed<std::vector<std::string>> here;
  Observed<std::optional<std::string>> panelOpen;
  Observed<int> pendingDrafts{0};
  Observed<std::optional<double>> lastSync;
  Observed<bool> signingIn{false};
  Observed<std::optional<Json>> quota;
  Observed<bool> online{true};
  Observed<std::optional<std::string>> planName;
  Observed<std::optional<std::string>> planId;
  Observed<std::optional<std::string>> accountZone;
  Observed<bool> syncingNow{false};
  WindowPort* window = nullptr;  // cleared by the window when it goes
  SplitVisibility sidebarBeforeFocus = SplitVisibility::all;
  bool fullScreenBeforeFocus = false;
  bool syncing = false;
  std::optional<sigc::connection> syncTimer;  // the repeating 60-second sync timer
  bool applyingAccountPrefs = false;
  std::optional<double> usageAt;
  bool typing = false;
  double mouseTravel = 0;
  std::function<void()> openSettings = [] {};
  std::function<void()> openMainWindow = [] {};

  // ---- Start-up and quit ----
  // Closing the last window quits only when the process is not kept running.
  bool quitsWhenLastWindowCloses() const { return !keepRunning(); }
  // The Quick Note hot key is left alone when a data folder is named in the environment
  // (even an empty name): such runs are tests and development runs beside a real one.
  static bool registersHotKey() { return std::getenv("TVN_DATA_DIR") == nullptr; }
  // Flushes the page and saves a launch snapshot, each wait bounded to one second, while
  // the main loop keeps turning so the page can answer.
  void prepareToQuit();

  // ---- Small helpers ----
  // The record of a draft that is not stored yet.
  static Json blank(const std::string& uid);
  // The integer value of a JSON value: numbers and booleans, fractions cut toward zero; 0
  // for anything else.
  static int64_t toInt(const Json* value);
  static int64_t toInt(const Json& object, const char* key);
  // Collapses or expands a sidebar group.
  void toggleGroup(const std::string& key);

  // What the editor page boots with: the preferences, sign-in, the stored texts the page
  // keeps across launches, translations and the given first draft and resume state.
  BootInputs bootInputs(const Json& first, const std::optional<Json>& place) const;
  // The same for the current draft, without resume state: a page booting again after its
  // process ended must not jump to a stale place.
  BootInputs currentBoot() const;

  // The one-shot resume state handed to the editor at start-up (for tests).
  const std::optional<Json>& startPlace() const { return startPlace_; }

  // The next write clock: strictly rising within the process.
  int64_t clock();

  // Light, dark or the system's appearance from the theme of the preferences.
  void applyAppearance();

  // ---- Settings and services ----
  // The feedback form while signed in; the site's contact page otherwise.
  void feedback();

  // ---- Sync ----
  // Asks for one sync run without waiting; dropped while a run is under way.
  void syncSoon();
  // Starts the 60-second timer and the activation observer when they are not running, and
  // asks for a run in every case. Only while an account is signed in.
  void startSyncing();
  // The service rejected the token: no run passes until the user signs in again.
  void signedOutByServer();
  // The title of a draft kept as a new one after the service deleted it.
  static std::string recoveredTitle(const std::string& title);
  // The pencil's quota when a limit applies; nothing when it is unknown or unlimited.
  std::optional<QuotaLimit> quotaLimited() const;
  // One sync run; returns at once when signed out, already syncing or signed out by the
  // service.
  Task<void> syncNow();

  // ---- Editor bridge ----
  // The page's fire-and-forget messages on "tvn".
  void handle(const std::string& type, const Json& body);
  // The page's storage channel: performs one operation and returns its reply (none = null).
  std::optional<Json> handleStore(const std::string& op, const Json& body);

  // Emitted after drafts were saved, trashed or reloaded; the search index listens.
  sigc::signal<void()>& draftsChanged() { return draftsChanged_; }

  // Opens the database of an account, or the signed-out one. Failure ends the process.
  static std::unique_ptr<Store> openStore(const std::optional<AccountInfo>& account);

  // ---- Commands: editor commands, export, copy, print, titles, availability, dispatch ----
  // The desktop side of commands (dialogs, clipboard, printing, pop-up menus), set by the
  // views; null where there is none, and then those steps do nothing.
  CommandsPort* commandsPort = nullptr;

  // A command's title now: its alternative title while its toggle is on (a pinned or
  // archived current draft, reading aloud), else its label.
  std::string title(const Cmd& cmd) const;
  // Whether a command can run now; also for ids no command defines.
  bool canRun(std::string_view id) const;
  // Runs a command; an unknown id only logs. Work that waits on the page goes on after this
  // returns.
  void run(std::string_view id);
  // One pop-up menu entry per id, in order; "-" and unknown ids give separators.
  std::vector<ActionItem> menuItems(const std::vector<std::string>& ids);

  // Editor commands: fire-and-forget page calls, only while a draft is shown. The pencil
  // and the panels need an account and otherwise say so.
  void pencil();
  void panel(const std::string& name);
  void page(const std::string& tool);
  void format(const std::string& kind);
  void rename();
  void saveVersion();
  void tidy();

  // The draft leaving the application: to a file ("md", "docx", "html"), to the clipboard
  // (Markdown; "rich" or "wechat" formatted), to the printer, and the editor's more menu.
  void exportDraft(const std::string& format);
  void copyMarkdown();
  void copyFormatted(const std::string& kind);
  void printDraft();
  void moreMenu();
  // Offers a save dialog for bytes the page made, under a safe form of the suggested name,
  // and writes the chosen file atomically.
  void save(std::string bytes, const std::string& suggestedName);
  // The export file name of the current draft with the extension.
  std::string fileName(const std::string& extension) const;
  // A safe file base name from a draft title: no path or reserved characters, no line
  // breaks, at most 80 characters; else the fallback's, else the text of "editor.new".
  static std::string fileBase(std::string_view title, std::string_view fallback);

  // ---- Navigation, focus mode, window attachment and site addresses ----
  // Follows the sidebar: a draft opens, a new draft starts (unless the editor already holds
  // an unsaved one), a page becomes the route.
  void select(const SidebarSel& selection);
  // Shows a draft in the editor, loading it into the page only when it is not already there.
  void open(const std::string& uid);
  // Brings the window forward and opens a draft chosen in the desktop search; a trashed or
  // unknown uid opens nothing.
  void openFromSearch(const std::string& uid);
  // The window's title: the draft's title, else its first sentence, else "New draft".
  std::string titleText() const;
  std::string statusText() const;
  // Status, who else has the draft open, and the word count, joined with " · ".
  std::string subtitle() const;
  // The address of a page of the service's web site in the interface language. Only a plain
  // site path is taken ("/x", not "//x", without "@", backslash or control characters):
  // anything else could point the browser elsewhere, so it gives nothing and is logged.
  static std::optional<std::string> siteURL(std::string_view path);
  // Opens siteURL(path) with the desktop's default handler; nothing for a refused path.
  void openSite(std::string_view path);
  // Opens an address with the desktop's default handler; the application sets it.
  std::function<void(const std::string& url)> openURL = [](const std::string&) {};
  // Enters or leaves focus mode: the editor alone, full screen, the sidebar hidden.
  void toggleFocus();
  // The pointer's distance from the window's top edge, in focus mode: the chrome shows at
  // the very edge and stays until the pointer goes well away.
  void focusPointer(double fromTop);
  // Every pointer move and left press in the main window, before any widget sees it:
  // clears leftover drag markers, drives the focus-mode chrome and ends typing.
  void pointerEvent(const PointerEvent& event);
  void toggleSidebar();
  // Takes the main window and observes its leaving full screen and its closing. Attaching
  // the attached window again does nothing.
  void attach(WindowPort& window);
  // Emitted with true when typing starts (the toolbar fades) and false when it ends.
  sigc::signal<void(bool typing)> toolbarFade;
  // The window's observers; replaced at each attachment of another window.
  std::vector<sigc::connection> observers;
  // Hands the current draft (or a blank one) to the page and remembers it for next launch.
  void loadCurrent();

  // ---- Display preferences, interface language, duplicates, templates, drag-out files ----
  // The quiet spell after the last preference change before the queue goes to the account.
  std::chrono::milliseconds prefsPushDelay{500};
  // Sends "prefs.pending" to the account and, once accepted, drops from it what was sent.
  // Does nothing while signed out or with nothing queued; throws Account::APIError.
  Task<void> pushPrefs();

  // Asks to confirm, then reopens the application in the language code (none: the
  // desktop's). Nothing when that is already the choice.
  void chooseLanguage(std::optional<std::string> code);
  // Pictures the editor for the next launch, when the draft is shown and not in focus mode.
  Task<void> takeSnapshot();
  // Set by the application. ask puts a question; confirmed runs only on the first button.
  // relaunch quits and, once everything is released, starts the application again.
  std::function<void(const Question&, std::function<void()> confirmed)> ask;
  std::function<void()> relaunch;

  // Copies the open draft (the page gives its content) and opens the copy.
  void duplicate();
  // A new draft filled by the page from a template; signed in only.
  void start(const Starter& from);
  // Drag types of drafts and folders inside the application, and of dragged-out files.
  static constexpr std::string_view draftType = "com.tavrin.mac.draft";
  static constexpr std::string_view folderType = "com.tavrin.mac.folder";
  static const std::string& markdownType();
  void dragStarted(const SideGroup& from);
  // A fresh Markdown file of the draft for a drag out of the window, or nothing.
  Task<std::optional<std::filesystem::path>> markdownFile(std::string uid);
  // The dragged-out files; the drag source releases each when its drag ends.
  DragOut dragFiles;

 private:
  void wirePrefs();
  void prefsChanged(const Prefs& previous);
  Task<void> reopen(std::optional<std::string> code);
  Task<void> duplicateOpen();
  Task<void> startFrom(Json definition);
  bool holdsDraft(const std::string& uid) const;  // docs has a row of uid
  Prefs shownPrefs_;                              // the preferences before the change being handled
  Debounce prefsPush;

 public:
 private:
  void init();
  void wireObservers();
  void pathUpdated(bool usable);
  // Runs the main loop in short steps until `done` or one second has passed.
  void waitOnMainLoop(const std::function<void(std::function<void()>)>& start);
  Json saveFromPage(const std::string& uid, const Json& body);
  void pageLoaded();
  Task<void> keepGoneDraft(std::string uid);
  void quotaChanged();
  void recountPending();

  sigc::signal<void()> draftsChanged_;

  ModelServices services_;
  // Timers and observers hold this, not the model, so a model destroyed in tests is never
  // touched by them.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool watchingActivation_ = false;
  std::optional<Json> startPlace_;
  WriteClock writeClock_;

  // ---- Library: lists, pin, archive, trash, folders, notices ----
 public:
  // The derived lists, computed from `docs` and `folders` on every read; they are copies.
  // Live: not in the trash. Listed: live and not archived.
  std::vector<DocRow> liveDocs() const;
  std::vector<DocRow> listedDocs() const;
  std::vector<DocRow> archivedDocs() const;
  // Listed pinned drafts, top first (pin key, then newest change, then uid, all descending).
  std::vector<DocRow> pinned() const;
  // Listed drafts neither pinned nor in an existing folder, in the order of `docs`.
  std::vector<DocRow> recent() const;
  // Listed drafts filed in the folder, in its manual or automatic order.
  std::vector<DocRow> folderDocs(const std::string& folder) const;
  bool isManual(const std::string& folder) const;
  // The draft's folder when that folder exists; a draft naming a deleted folder is in none.
  std::optional<std::string> folderOf(const DocRow& doc) const;
  // Reads drafts, folders, notes and the pending count from the store again.
  void reloadList();

  // Pin and archive. Pinning unarchives; archiving unpins.
  void togglePin(const std::string& uid);
  void setPinned(const std::string& uid, bool on);
  // Pins the draft if needed and puts it at `index` of `pinned()`.
  void placePinned(const std::string& uid, int64_t index);
  // One place up for a negative offset, one place down otherwise.
  void movePinned(const std::string& uid, int64_t offset);
  // A dragged draft dropped on the upper or lower half of a sidebar row.
  void dropOnRow(const std::string& dragged, const std::string& target, const SideGroup& group,
                 bool below);
  // Pins all, or unpins all when all are pinned already.
  void pinMany(const std::vector<std::string>& uids);
  void toggleArchive(const std::string& uid);
  void setArchived(const std::string& uid, bool on);
  void archiveMany(const std::vector<std::string>& uids, bool on, bool quiet = false);

  // Trash, restore and deletion for good.
  void trash(const std::string& uid);
  void restore(const std::string& uid);
  void trashMany(const std::vector<std::string>& uids);
  void restoreMany(const std::vector<std::string>& uids, bool quiet = false);
  // Deletes the draft here at once; a draft that reached the service is kept in a queue
  // until the service confirms its deletion there too.
  void deleteForever(const std::string& uid);
  void deleteForeverMany(const std::vector<std::string>& uids);
  void emptyTrash();
  // Sends the queued deletions, one at a time, while an account is signed in; a uid leaves
  // the queue when the service answers 2xx or 404. The sync run calls it. A call while a
  // round is under way waits for that round, which also sends what was queued meanwhile.
  Task<void> retryForeverDeletes();

  // Folders and manual ordering.
  std::string newFolder();
  void renameFolder(const std::string& uid, const std::string& name);
  void deleteFolder(const std::string& uid);
  // Puts the folder at `index` of `folders`.
  void placeFolder(const std::string& uid, int64_t index);
  void toggleFolder(const std::string& uid);
  void setFolderManual(const std::string& uid, bool manual);
  // Files a draft (live, archived or trashed) in a folder, or in none.
  void moveToFolder(const std::string& uid, const std::optional<std::string>& folder,
                    bool quiet = false);
  void moveMany(const std::vector<std::string>& uids, const std::optional<std::string>& folder);
  // Puts a draft at `index` of `folderDocs(folder)`; in a folder of automatic order it only
  // files it there.
  void placeInFolder(const std::string& uid, const std::string& folder, int64_t index);
  // The menu that files one draft: the folders, a separator, taking it out, a new folder.
  std::vector<FolderMenuItem> folderMenuItems(const std::string& uid);

  // Shows one notice, replacing any other, for 4 seconds; 6 with an undo, 10 with an undo
  // and a button label. A label without an undo is dropped.
  void say(std::string text, std::optional<std::string> action = std::nullopt,
           std::function<void()> undo = nullptr);
  // The length of one second of a notice's lifetime; tests shorten it.
  std::chrono::milliseconds noticeSecond{1000};

 private:
  // A main-loop timer that goes with its owner.
  struct Timer {
    sigc::connection connection;
    ~Timer() { connection.disconnect(); }
  };

  // Wraps an action of an undo or a menu item so that it does nothing once the model is gone.
  std::function<void()> whileAlive(std::function<void()> action);
  void setPinnedMany(const std::vector<std::string>& uids, bool on);
  void deleteForeverAll(const std::vector<std::string>& uids);
  void unchoose(const std::vector<std::string>& uids);
  void recountAndIndex();
  void nextCurrentDraft();
  void openFolder(const std::string& uid);
  std::string folderNoticeName(const std::string& uid) const;

  Timer noticeTask;
  bool foreverDraining_ = false;
  std::vector<std::function<void(bool)>> foreverWaiters_;  // retries waiting for the round
};

}  // namespace tvn
