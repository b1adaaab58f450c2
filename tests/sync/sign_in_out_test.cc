// Signing in and out through the model, against the stand-in service: the signed-out work
// moves into the account's database, unsynced work blocks sign-out, and nothing is lost on
// any road, also after the service refused the token.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../model/model_with_page.h"
#include "account/safari_bridge.h"
#include "model/account_menu_entries.h"
#include "model/l10n.h"
#include "platform/defaults.h"
#include "../common/sign_in_browser.h"

namespace tvn::testing {
namespace {

namespace fs = std::filesystem;

// The page's calls that signing in and out make, in order: "flush", "account on/off".
std::vector<std::string> accountCalls(const FakePage& page) {
  std::vector<std::string> out;
  for (const auto& call : page.calls) {
    if (call.name == "flush") out.push_back("flush");
    if (call.name == "setAccount") out.push_back(call.args["on"] ? "account on" : "account off");
  }
  return out;
}

// An editor page that never finishes writing out.
class StuckPage : public FakePage {
 public:
  StuckPage() : FakePage(PageLinks{}) {}
  Task<void> flush() override {
    calls.push_back({"flush", Json::object()});
    co_await awaitCallback<bool>([](auto) {});
  }
};

class SignInOut : public ModelWithPage {
 protected:
  void SetUp() override {
    Account::useServer(service.url());
    ModelWithPage::SetUp();
    Account::useKeyring(keyring);
    model_->sync.webAuth = pageBrowser({}, &shown);
  }

  static void run(Task<void> task) {
    runUntil([&] { return task.done(); });
    ASSERT_TRUE(task.done());
  }

  AccountInfo serviceUser() const { return AccountInfo{"", 0, 1, "", ""}; }
  fs::path accountFile() const {
    return home_.dataDir() / "accounts" / (serviceUser().key() + ".sqlite");
  }
  fs::path signedOutFile() const { return home_.dataDir() / "drafts.sqlite"; }
  static fs::path sharedFile() { return *SafariBridge::file(); }

  // A draft whose editor updates the service has not taken.
  void unsyncedDraft(const std::string& uid) {
    ASSERT_TRUE(model_->store->createDoc(uid, "Unsynced", "{}", "text", 1, std::nullopt));
    ASSERT_TRUE(model_->store->addPending(uid, "client", 1, Bytes{1, 2, 3}));
    model_->library.reloadList();
  }

  StandInService service;
  std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
  std::vector<std::string> shown;
};

TEST_F(SignInOut, SigningInMovesTheSignedOutDraftsAndFoldersButNotTheNotes) {
  const std::string draft = Store::newUid(), folder = Store::newUid(), note = Store::newUid();
  auto& before = *model_->store;
  ASSERT_TRUE(before.createDoc(draft, "Mine", "{}", "words", 1, std::nullopt));
  ASSERT_TRUE(before.writeFolder(folder, "Work", 1, std::nullopt, std::nullopt, model_->clock()));
  ASSERT_TRUE(before.setFolder(draft, folder, model_->clock()));
  ASSERT_TRUE(before.writeNote(note, {.body = "a note"}, model_->clock(), 1000));
  Defaults::setJson("prefs.pending", Json{{"theme", "dark"}});

  run(model_->sync.signIn());

  ASSERT_TRUE(model_->sync.account());
  EXPECT_EQ(model_->sync.account()->userId, 1);
  EXPECT_FALSE(model_->sync.signingIn());
  EXPECT_FALSE(model_->notice());
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::synced);
  EXPECT_EQ(model_->store->url(), accountFile());
  EXPECT_EQ(accountCalls(*page_), (std::vector<std::string>{"flush", "account off", "account on"}));
  EXPECT_FALSE(Defaults::contains("prefs.pending"));

  auto row = model_->store->rowFor(draft);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->folder, folder);
  ASSERT_EQ(model_->library.docs().size(), 1u);
  EXPECT_EQ(model_->store->folders().size(), 1u);
  EXPECT_EQ(model_->store->folderOutbox().size(), 2u);  // name and sort key, still to send
  EXPECT_TRUE(model_->store->notes(10).empty());
  Store signedOut(signedOutFile());
  EXPECT_TRUE(signedOut.list().empty());
  EXPECT_TRUE(signedOut.folders().empty());
  EXPECT_EQ(signedOut.notes(10).size(), 1u);

  // Kept in the keyring and the defaults, and shared with the extension host, privately.
  EXPECT_EQ(keyring->record(), model_->sync.account()->toJson());
  runUntil([] { return fs::exists(sharedFile()); });
  struct stat info {};
  ASSERT_EQ(::stat(sharedFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(sharedFile().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The program ended right after the drafts moved into the account's database, before it did
// anything else: the next start is signed in to that account, with its drafts.
TEST_F(SignInOut, AProgramEndedRightAfterTheMoveStartsSignedInWithTheDrafts) {
  const std::string draft = Store::newUid();
  ASSERT_TRUE(model_->store->createDoc(draft, "Mine", "{}", "words", 1, std::nullopt));
  model_->library.reloadList();
  // Settings wait for their writer, which a kill stops: once it has written what is pending,
  // it keeps later changes to itself for an hour.
  Defaults::setString("test.written", draft);
  runUntil([] {
    std::ifstream in(Defaults::file());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("test.written") != std::string::npos;
  });
  Defaults::setWriteDelay(std::chrono::hours(1));
  const fs::path ended = home_.root() / "ended";
  page_->answerFor = [&](const FakePage::Call& call) -> std::optional<Json> {
    // The page hears of the account right after the move: the files as a kill now leaves them.
    if (call.name == "setAccount" && call.args["on"] == true && !fs::exists(ended)) {
      fs::create_directories(ended);
      for (const char* folder : {"config", "data"})
        fs::copy(home_.root() / folder, ended / folder, fs::copy_options::recursive);
    }
    return std::nullopt;
  };

  run(model_->sync.signIn());
  ASSERT_TRUE(model_->sync.account());
  ASSERT_TRUE(fs::exists(ended));
  Defaults::setWriteDelay(std::chrono::milliseconds(300));

  model_.reset();
  setenv("XDG_CONFIG_HOME", (ended / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (ended / "data").c_str(), 1);
  setenv("TVN_DATA_DIR", (ended / "data" / "tavrin").c_str(), 1);
  Defaults::resetCache();
  startModel();
  const bool signedIn = model_->sync.account().has_value();
  const bool listed = model_->library.docRow(draft) != nullptr;
  model_.reset();
  setenv("XDG_CONFIG_HOME", (home_.root() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home_.root() / "data").c_str(), 1);
  setenv("TVN_DATA_DIR", home_.dataDir().c_str(), 1);
  Defaults::resetCache();
  EXPECT_TRUE(signedIn) << "the next start is signed out";
  EXPECT_TRUE(listed) << "the draft is out of sight";
}

TEST_F(SignInOut, SignInDoesNothingWhileOneRunsOrAnAccountIsSignedIn) {
  auto first = model_->sync.signIn();
  EXPECT_TRUE(model_->sync.signingIn());
  run(model_->sync.signIn());
  run(std::move(first));
  ASSERT_TRUE(model_->sync.account());
  run(model_->sync.signIn());
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(SignInOut, AFailedSignInSaysSoUnlessCancelledAndKeepsNothing) {
  struct Case {
    const char* name;
    WebAuth browser;
    bool unreachableKeyring;
    bool notice;
  };
  const Case cases[] = {
      {"callback of another attempt", pageBrowser("other_state"), false, true},
      {"code without value", pageBrowser("no_code"), false, true},
      {"window closed",
       [](std::string) -> Task<std::optional<std::string>> {
         throw WebAuthError("the sign-in window was closed");
         co_return std::nullopt;
       },
       false, true},
      {"ended with nothing",
       [](std::string) -> Task<std::optional<std::string>> { co_return std::nullopt; }, false,
       false},
      {"no Secret Service", pageBrowser(), true, true},
  };
  for (const auto& c : cases) {
    keyring->setReachable(!c.unreachableKeyring);
    model_->notice = std::nullopt;
    model_->sync.webAuth = c.browser;
    run(model_->sync.signIn());
    EXPECT_FALSE(model_->sync.account()) << c.name;
    EXPECT_FALSE(model_->sync.signingIn()) << c.name;
    EXPECT_EQ(model_->notice(), c.notice ? std::optional(t("mac.signin.failed")) : std::nullopt)
        << c.name;
    EXPECT_EQ(model_->store->url(), signedOutFile()) << c.name;
    EXPECT_FALSE(Defaults::getJson("account.profile")) << c.name;
    EXPECT_FALSE(keyring->record()) << c.name;
  }
  EXPECT_FALSE(fs::exists(accountFile()));
  EXPECT_FALSE(fs::exists(sharedFile()));
}

TEST_F(SignInOut, SignOutIsRefusedWhileADraftIsUnsynced) {
  run(model_->sync.signIn());
  std::optional<Question> asked;
  model_->ask = [&](const Question& question, std::function<void()> confirmed) {
    asked = question;
    confirmed();
  };
  const std::string uid = Store::newUid();
  unsyncedDraft(uid);

  model_->sync.confirmSignOut();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->message, t("mac.account.signout_confirm", {{"email", "test@tavrin.test"}}));
  runUntil([&] { return model_->notice().has_value(); });
  EXPECT_EQ(model_->notice(), t("mac.signout.pending", {}, 1));
  EXPECT_TRUE(model_->sync.account());
  EXPECT_FALSE(model_->sync.signingOut());
  EXPECT_EQ(model_->store->url(), accountFile());

  // Its updates taken, but the draft itself never reached the service: still refused.
  ASSERT_TRUE(model_->store->pendingClear(uid, "client", 1));
  model_->notice = std::nullopt;
  run(model_->sync.signOut());
  EXPECT_EQ(model_->notice(), t("mac.signout.pending", {}, 1));
  EXPECT_TRUE(model_->sync.account());
  EXPECT_TRUE(keyring->record());
}

// The account's device signed out from another device: the service refuses the token. A
// draft it never received still holds the sign-out back, and the menu's "sign in again" line
// brings the same account back on the same database, which syncs again; another account
// signed in from there is not taken.
TEST_F(SignInOut, AfterTheServiceRefusedTheTokenUnsyncedDraftsWaitForSigningInAgain) {
  run(model_->sync.signIn());
  const AccountInfo first = *model_->sync.account();
  const std::string uid = Store::newUid();
  unsyncedDraft(uid);
  const auto other = service.issueToken();
  ASSERT_EQ(
      service.request("DELETE", "/api/v1/devices/" + std::to_string(first.device), {}, other.token)
          .status,
      200);
  // The run the sign-in started ends first; the next one meets the refusal.
  runUntil([&] { return !model_->sync.syncing; });
  run(model_->sync.syncNow());
  ASSERT_EQ(model_->sync.syncStatus(), SyncStatus::signedOut);

  run(model_->sync.signOut());
  EXPECT_EQ(model_->notice(), t("mac.signout.pending", {}, 1));
  EXPECT_EQ(model_->sync.account(), first);
  EXPECT_EQ(model_->store->url(), accountFile());
  EXPECT_TRUE(keyring->record());

  auto signInAgain = [&] {
    const auto entries = AccountMenu::entries(*model_);
    const auto line = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
      return e.item.title == t("mac.status.signin_again");
    });
    ASSERT_NE(line, entries.end());
    ASSERT_TRUE(line->item.enabled && line->item.handler);
    model_->notice = std::nullopt;
    line->item.handler();
    EXPECT_TRUE(model_->sync.signingIn());
    runUntil([&] { return !model_->sync.signingIn(); });
  };

  // Another account comes back: not taken, and its new device is signed out again.
  service.control("POST", "config",
                  {{"sign_in_user", {{"id", 2}, {"name", "Bo"}, {"email", "bo@tavrin.test"}}}});
  const auto kept = keyring->record();
  signInAgain();
  EXPECT_EQ(model_->notice(), t("mac.signin.other_user", {{"email", first.email}}));
  EXPECT_EQ(model_->sync.account(), first);
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::signedOut);
  EXPECT_EQ(keyring->record(), kept);
  EXPECT_TRUE(service.control("GET", "state?user_id=2")["devices"].empty());
  run(model_->sync.signOut());
  EXPECT_EQ(model_->notice(), t("mac.signout.pending", {}, 1));

  // The same account: its new token in place of the refused one, and syncing again.
  service.control("POST", "config", {{"sign_in_user", {{"id", 1}}}});
  page_->calls.clear();
  signInAgain();
  EXPECT_FALSE(model_->notice());
  ASSERT_TRUE(model_->sync.account());
  EXPECT_EQ(model_->sync.account()->userId, first.userId);
  EXPECT_NE(model_->sync.account()->device, first.device);
  EXPECT_EQ(keyring->record(), model_->sync.account()->toJson());
  EXPECT_EQ(model_->store->url(), accountFile());
  auto handed = [&] {
    for (const auto& call : page_->calls)
      if (call.name == "syncDocs" && call.args["uids"].dump().find(uid) != std::string::npos)
        return true;
    return false;
  };
  runUntil(handed);
  EXPECT_TRUE(handed()) << "the waiting draft goes to the service";
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::synced);
}

// With nothing waiting, a refused token does not hold the sign-out back; the account's
// database stays for the next sign-in with that account.
TEST_F(SignInOut, AfterTheServiceRefusedTheTokenASignOutWithNothingWaitingCompletes) {
  run(model_->sync.signIn());
  runUntil([&] { return !model_->sync.syncing; });
  model_->sync.signedOutByServer();
  run(model_->sync.signOut());
  EXPECT_FALSE(model_->sync.account());
  EXPECT_FALSE(model_->notice());
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::local);
  EXPECT_EQ(model_->store->url(), signedOutFile());
  EXPECT_FALSE(keyring->record());
  EXPECT_TRUE(fs::exists(accountFile()));
}

TEST_F(SignInOut, SignOutRevokesTheDeviceAndOpensTheSignedOutLibraryOnce) {
  run(model_->sync.signIn());
  ASSERT_EQ(service.control("GET", "state")["devices"].size(), 1u);
  runUntil([] { return fs::exists(sharedFile()); });
  // A draft written to the signed-out library meanwhile is the one shown afterwards.
  const std::string waiting = Store::newUid();
  ASSERT_TRUE(Store(signedOutFile()).createDoc(waiting, "Left", "{}", "x", 1, std::nullopt));
  page_->calls.clear();

  auto first = model_->sync.signOut();
  EXPECT_TRUE(model_->sync.signingOut());
  run(model_->sync.signOut());  // already under way: nothing
  run(std::move(first));

  EXPECT_FALSE(model_->sync.account());
  EXPECT_FALSE(model_->sync.signingOut());
  EXPECT_EQ(accountCalls(*page_), (std::vector<std::string>{"flush", "account off"}));
  EXPECT_TRUE(service.control("GET", "state")["devices"].empty());
  EXPECT_EQ(model_->store->url(), signedOutFile());
  EXPECT_EQ(model_->navigation.currentUid(), waiting);
  EXPECT_FALSE(Account::token());
  runUntil([] { return !fs::exists(sharedFile()); });
  EXPECT_FALSE(fs::exists(sharedFile()));
}

TEST_F(SignInOut, AnEditorThatNeverFlushesHoldsSigningInForItsTimeLimitOnly) {
  model_->session.editor = std::make_unique<StuckPage>();
  page_ = nullptr;
  model_->sync.flushLimit = std::chrono::milliseconds(20);
  std::vector<std::string> lines;
  auto previous = setDiagSink([&](std::string_view line) { lines.emplace_back(line); });
  run(model_->sync.signIn());
  setDiagSink(previous);
  EXPECT_TRUE(model_->sync.account());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find("did not write out its draft within 20 ms") !=
                                   std::string::npos;
                          }),
            1);
}

TEST_F(SignInOut, WhenTheDraftsCannotMoveTheyStayInTheSignedOutLibrary) {
  const std::string draft = Store::newUid();
  ASSERT_TRUE(model_->store->createDoc(draft, "Mine", "{}", "words", 1, std::nullopt));
  // The account's database opens but takes no drafts: the move cannot take place.
  { Store prepared(accountFile()); }
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(accountFile().c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer,
                         "CREATE TRIGGER refuse BEFORE INSERT ON docs "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(writer);

  run(model_->sync.signIn());

  EXPECT_TRUE(model_->sync.account());
  EXPECT_EQ(model_->notice(), t("mac.signin.drafts_stayed"));
  EXPECT_FALSE(model_->store->rowFor(draft));
  EXPECT_TRUE(Store(signedOutFile()).rowFor(draft));
}

}  // namespace
}  // namespace tvn::testing
