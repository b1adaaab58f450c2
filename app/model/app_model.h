// app/model: the model object and its library, navigation, page, command and preference areas.
//
// AppModel: the one model object. It owns the open store and the areas of the model, each
// with its own header, observed state and operations:
//   library      drafts and folders, and everything done to them      (model/library.h)
//   navigation   the open draft, the route, focus mode, the window    (model/navigation.h)
//   session      the editor page and its messages and storage         (model/page_session.h)
//   commands     commands by id, editor commands, export, copy, print (model/commands.h)
//   preferences  display preferences, keep running, language          (model/preferences.h)
//   sync         account, sync runs, usage, quota                      (sync/account_sync.h)
//   log          the notes log                                         (log/notes_log.h)
//   statistics   the writing statistics from the service               (model/statistics.h)
// The owner keeps what every area shares: the store, notices, the write clock, questions to
// the user, start-up and quit. Areas reach each other through the owner, never through
// globals. Views include the area they show. Main thread only; there are no locks.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/connection.h>
#include <nlohmann/json.hpp>

#include "sync/account_sync.h"
#include "log/notes_log.h"
#include "model/commands.h"
#include "model/language_change.h"
#include "model/library.h"
#include "model/model_services.h"
#include "model/navigation.h"
#include "model/observed.h"
#include "model/page_session.h"
#include "model/preferences.h"
#include "model/statistics.h"
#include "model/write_clock.h"
#include "store/store.h"

namespace tvn {

class AppModel {
 public:
  // The single instance. `launch` makes it once; `shared` returns it (null before launch).
  static AppModel& launch(ModelServices services);
  static AppModel* sharedOrNull();
  static AppModel& shared();

  // Tests build their own instances instead of the shared one.
  explicit AppModel(ModelServices services);
  ~AppModel();
  AppModel(const AppModel&) = delete;
  AppModel& operator=(const AppModel&) = delete;

  // ---- The store and the areas ----
  std::unique_ptr<Store> store;
  Library library{*this};
  Navigation navigation{*this};
  PageSession session{*this};
  Commands commands{*this};
  Preferences preferences{*this};
  AccountSync sync{*this};
  NotesLog log{*this};
  Statistics statistics{*this};

  // ---- Notices ----
  Observed<std::optional<std::string>> notice;
  Observed<std::function<void()>> noticeUndo;
  Observed<std::optional<std::string>> noticeAction;
  // Shows one notice, replacing any other, for 4 seconds; 6 with an undo, 10 with an undo
  // and a button label. A label without an undo is dropped.
  void say(std::string text, std::optional<std::string> action = std::nullopt,
           std::function<void()> undo = nullptr);
  // Shows a notice that stays until unsay() takes it away; a newer notice still replaces it.
  void sayHeld(std::string text);
  // Takes the notice away when it still shows `text`.
  void unsay(const std::string& text);
  // The length of one second of a notice's lifetime; tests shorten it.
  std::chrono::milliseconds noticeSecond{1000};

  // ---- Shared by the areas ----
  // The next write clock: strictly rising within the process.
  int64_t clock();
  // Set by the application. ask puts a question; confirmed runs only on the first button.
  // relaunch quits and, once everything is released, starts the application again.
  std::function<void(const Question&, std::function<void()> confirmed)> ask;
  std::function<void()> relaunch;
  // What the application gave the model.
  const ModelServices& services() const { return services_; }
  // Timers and observers hold this, not the model, so a model destroyed in tests is never
  // touched by them.
  const std::shared_ptr<bool>& alive() const { return alive_; }
  // Wraps an action of an undo or a menu item so that it does nothing once the model is gone.
  std::function<void()> whileAlive(std::function<void()> action);

  // ---- Start-up and quit ----
  // Opens the database of an account, or the signed-out one. Throws StoreError, with the
  // file, when it cannot be used: the application then can only say so and quit.
  static std::unique_ptr<Store> openStore(const std::optional<AccountInfo>& account);
  // The database file of an account, or the signed-out one.
  static std::filesystem::path storeFile(const std::optional<AccountInfo>& account);
  // Starts reading the drafts list of the database the launch will open, on a thread of its
  // own, while the window system starts; the launch takes it when nothing has written the
  // file since, and reads the list itself otherwise. Called once, before the launch.
  static void readListAhead();
  // Closing the last window quits only when the process is not kept running.
  bool quitsWhenLastWindowCloses() const { return !preferences.keepRunning(); }
  // The Quick Note hot key is left alone when a data folder is named in the environment
  // (even an empty name): such runs are tests and development runs beside a real one.
  static bool registersHotKey() { return std::getenv("TVN_DATA_DIR") == nullptr; }
  // Flushes the page and saves a launch snapshot, each wait bounded to one second, then
  // calls `done`, once. Nothing blocks meanwhile: the page answers on the main loop.
  void prepareToQuit(std::function<void()> done);

  // ---- Settings and services ----
  // The feedback form while signed in; the site's contact page otherwise.
  void feedback();
  // Posts a message to the service with the client's version, system and language; the
  // request's failure is thrown on unchanged.
  Task<void> sendFeedback(std::string message);
  static Json feedbackBody(const std::string& message);
  // "Linux" and the kernel's major and minor release, "Linux 6.1".
  static std::string systemVersion();

 private:
  // A main-loop timer that goes with its owner.
  struct Timer {
    sigc::connection connection;
    ~Timer() { connection.disconnect(); }
  };

  void init();
  void wireObservers();
  // Starts an operation and calls `then` once, when it finishes or after one second,
  // whichever comes first.
  static void withinASecond(const std::function<void(std::function<void()>)>& start,
                            std::function<void()> then);
  // The same for the page's flush at quit, which has its second counted from the last time
  // the page said anything, up to ten seconds in all: a page still taking the keys typed
  // before the quit is busy, not hung.
  void whileThePageAnswers(const std::function<void(std::function<void()>)>& start,
                           std::function<void()> then);

  ModelServices services_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  WriteClock writeClock_;
  Timer noticeTask;
};

}  // namespace tvn
