/*
 * Drives the model's navigation against a fake page and a fake window, and checks the resulting
 * route, current draft, title texts and calls to the page. The fixture builds a new AppModel for
 * each test and keeps a raw pointer to the page that the model owns, so a test acts on the model
 * and then reads the recorded calls. Drafts go straight into the store, after which the library's
 * list is refreshed by hand. A window takes part once a test attaches it. Locale, diagnostic sink
 * and server address are shared beyond one model, so the code that changes them also puts them
 * back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/fake_page.h"
#include "../common/temp_home.h"
#include "account/account.h"
#include "base/diag.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

using testing::FakePage;
using testing::TempHome;

// Names under which the page's calls are looked up. A misspelt name would let the checks that
// expect no calls pass, so they are spelt once here.
const std::string kLoad = "load";
const std::string kFocus = "focus";
const std::string kSetFocus = "setFocus";
const std::string kFlush = "flush";

// A main window without a display. Leaving full screen reports itself, as the real one does.
class FakeWindow : public WindowPort {
 public:
  bool visible = true;
  // Writing this field stages a state without a signal, as for a window that was full screen from
  // the start; setFullScreen() is the way that reports.
  bool fullScreen = false;
  // Counts calls, including those made while the window is already visible.
  int presented = 0;
  int editorViewFocused = 0;

  bool isVisible() const override { return visible; }
  void present() override {
    ++presented;
    visible = true;
  }
  bool isFullScreen() const override { return fullScreen; }
  // Emits only on a change from on to off. The flag is stored before the signal goes out, so a
  // handler that asks isFullScreen() gets false, and one that calls setFullScreen(false) again
  // causes no second signal.
  void setFullScreen(bool on) override {
    bool left = fullScreen && !on;
    fullScreen = on;
    if (left) leftFullScreen().emit();
  }
  // The focus mode test expects this same width in the call to the page.
  double screenWidth() const override { return 1440; }
  void focusEditorView() override { ++editorViewFocused; }
};

// Inside this unnamed namespace the plain name Navigation means this fixture; the model's own
// class has to be written tvn::Navigation.
class Navigation : public ::testing::Test {
 protected:
  // The locale is set before the model is built, because several tests compare with English text.
  void SetUp() override {
    L10n::use("en");
    ModelServices services;
    services.makeEditor = [this](const BootInputs&, auto, PageLinks links) {
      auto page = std::make_unique<FakePage>(std::move(links));
      // The raw pointer is taken before the return gives the page away. It is valid only as long
      // as the model keeps that page.
      page_ = page.get();
      return page;
    };
    // Answers at once with no picture, so only the number of requests can be checked.
    services.snapshotForQuit = [this](auto done) {
      ++pictures_;
      done(std::nullopt, 0, 0);
    };
    // Tests use page_ straight after SetUp, so they depend on the model asking for its editor
    // while it is being constructed.
    model_ = std::make_unique<AppModel>(std::move(services));
    model_->navigation.toolbarFade.connect([this](bool typing) { fades_.push_back(typing); });
  }

  // Runs before the members are destroyed, so the model still exists when the locale is reset.
  void TearDown() override { L10n::reset(); }

  // Stores a draft and lists it, as a list reload would.
  void saveDraft(const std::string& uid, const std::string& title, const std::string& plain) {
    const Bytes state{1};
    model_->store->saveDoc(uid, title, state, 1, 1, plain, 2, std::nullopt, false);
    model_->library.docs = model_->store->list();
  }

  // The uids of the drafts the page was handed, in order.
  std::vector<std::string> loaded() const {
    std::vector<std::string> uids;
    // A load call carries the whole record, so the uid is read from inside it.
    for (const auto& args : page_->argsOf(kLoad)) uids.push_back(args["record"]["uid"]);
    return uids;
  }
  // A running total since the page was made or its calls were last cleared, which is why expected
  // counts grow within a test.
  size_t focusCalls() const { return page_->argsOf(kFocus).size(); }

  // Signs in without a keyring: the model only asks whether an account is present.
  void signIn() { model_->sync.account = AccountInfo{"", 1, 7, "Ann", "ann@example.com"}; }

  // Sends the event as coming from window_, whether or not that window has been attached. The
  // typing and drag marker tests rely on this, as they attach none.
  void pointer(double fromTop, double dx = 0, double dy = 0,
               PointerEvent::Kind kind = PointerEvent::Kind::moved) {
    model_->navigation.pointerEvent({kind, &window_, fromTop, dx, dy});
  }

  // Declared first, so it is set up before the model starts and goes away after the model is
  // destroyed.
  TempHome home_;
  FakeWindow window_;  // outlives the model, which observes it
  FakePage* page_ = nullptr;
  std::unique_ptr<AppModel> model_;
  std::vector<bool> fades_;
  int pictures_ = 0;  // pictures of the editor asked for
};

TEST_F(Navigation, OpenLoadsAnotherDraftAndRemembersIt) {
  saveDraft("aaaaaaaaaaa2", "Plans", "Plans. More text");
  page_->calls.clear();
  model_->navigation.open("aaaaaaaaaaa2");
  EXPECT_EQ(model_->navigation.currentUid(), "aaaaaaaaaaa2");
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  ASSERT_EQ(loaded(), std::vector<std::string>{"aaaaaaaaaaa2"});
  EXPECT_EQ(page_->argsOf(kLoad)[0]["record"]["title"], "Plans");  // the stored record, not a blank
  EXPECT_EQ(model_->navigation.liveTitle(), "Plans");
  // The hint is the opening sentence of the plain text: "Plans. More text" gives "Plans.", with
  // the full stop kept.
  EXPECT_EQ(model_->navigation.liveHint(), "Plans.");
  EXPECT_EQ(Defaults::getString("lastUid"), "aaaaaaaaaaa2");
  EXPECT_EQ(focusCalls(), 1u);
}

TEST_F(Navigation, OpeningTheShownDraftDoesNotReloadIt) {
  saveDraft("aaaaaaaaaaa2", "Plans", "text");
  model_->navigation.open("aaaaaaaaaaa2");
  // Forgets the load made by the first open, so an empty list below proves that the second made
  // none.
  page_->calls.clear();

  model_->navigation.open("aaaaaaaaaaa2");
  EXPECT_TRUE(loaded().empty());
  EXPECT_EQ(focusCalls(), 1u);

  model_->navigation.route =
      Route::drafts;  // the same draft from another page: only the route changes
  model_->navigation.open("aaaaaaaaaaa2");
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  EXPECT_TRUE(loaded().empty());
  EXPECT_EQ(focusCalls(), 2u);
}

// Plants values left from an earlier draft, namely an offline status, another device's presence
// and a title, and checks that loading replaces them.
TEST_F(Navigation, LoadingClearsWhoElseIsHereAndHandsABlankForAnUnstoredDraft) {
  signIn();
  model_->sync.syncStatus = SyncStatus::offline;
  model_->session.here = {"web"};
  model_->navigation.liveTitle = "Old";
  model_->navigation.open("zzzzzzzzzzz2");
  // No calls were cleared beforehand, so a count of one also shows that starting the model sent no
  // load.
  ASSERT_EQ(page_->argsOf(kLoad).size(), 1u);
  EXPECT_EQ(page_->argsOf(kLoad)[0]["record"], PageSession::blank("zzzzzzzzzzz2"));
  EXPECT_TRUE(model_->session.here().empty());
  EXPECT_EQ(model_->sync.syncStatus(), SyncStatus::synced);
  EXPECT_EQ(model_->navigation.liveTitle(), "");
}

// The editor keeps its draft while another page is shown, so coming back to that draft needs no
// load either.
TEST_F(Navigation, SelectingPagesOnlyChangesTheRoute) {
  const std::string current = model_->navigation.currentUid();
  const std::vector<std::pair<SidebarSel::Kind, Route>> cases{
      {SidebarSel::Kind::drafts, Route::drafts},
      {SidebarSel::Kind::log, Route::log},
      {SidebarSel::Kind::templates, Route::templates},
  };
  for (const auto& [kind, route] : cases) {
    model_->navigation.select({kind, ""});
    EXPECT_EQ(model_->navigation.route(), route);
  }
  model_->navigation.select(SidebarSel::doc(current));
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  EXPECT_EQ(model_->navigation.currentUid(), current);
  EXPECT_TRUE(loaded().empty());
}

TEST_F(Navigation, NewDraftIsStartedOnlyWhenTheEditorHoldsAStoredOne) {
  // A first launch: the editor already holds a new draft that is not stored.
  const std::string unsaved = model_->navigation.currentUid();
  model_->navigation.select({SidebarSel::Kind::newDraft, ""});
  EXPECT_EQ(model_->navigation.currentUid(), unsaved);
  EXPECT_TRUE(loaded().empty());
  EXPECT_EQ(focusCalls(), 1u);

  // Storing under the uid the editor already holds makes that draft a stored one, so the next
  // request must start another.
  saveDraft(unsaved, "Kept", "text");
  // Words and selection are set to 5 and 2 so that the zeros expected below can only come from a
  // reset.
  model_->navigation.stats = Stats{5, 2, 30, 1};
  model_->navigation.route = Route::drafts;
  model_->navigation.select({SidebarSel::Kind::newDraft, ""});
  EXPECT_NE(model_->navigation.currentUid(), unsaved);
  EXPECT_EQ(model_->navigation.currentUid().size(), 12u);
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  EXPECT_EQ(model_->navigation.stats().words, 0);
  EXPECT_EQ(model_->navigation.stats().sel, 0);
  ASSERT_EQ(page_->argsOf(kLoad).size(), 1u);
  EXPECT_EQ(page_->argsOf(kLoad)[0]["record"], PageSession::blank(model_->navigation.currentUid()));
  // One focus for each of the two requests, although only the second loaded anything.
  EXPECT_EQ(focusCalls(), 2u);
}

TEST_F(Navigation, OpeningFromSearchBringsTheWindowAndOpensOnlyLiveDrafts) {
  saveDraft("aaaaaaaaaaa2", "Live", "text");
  saveDraft("bbbbbbbbbbb2", "Trashed", "text");
  // The row stays in the store and is only marked deleted, so finding a record is not enough
  // reason to open it.
  model_->store->setMeta("bbbbbbbbbbb2", "deleted", true, model_->clock());
  int mainWindowOpened = 0;
  model_->navigation.openMainWindow = [&] { ++mainWindowOpened; };

  model_->navigation.openFromSearch("aaaaaaaaaaa2");  // no window yet: one is asked for
  EXPECT_EQ(mainWindowOpened, 1);
  EXPECT_EQ(loaded(), std::vector<std::string>{"aaaaaaaaaaa2"});

  model_->navigation.attach(window_);
  window_.visible = false;
  // One uid is in the trash and the other was never stored; neither may replace the draft on
  // screen.
  for (const char* uid : {"bbbbbbbbbbb2", "zzzzzzzzzzz2"}) {
    model_->navigation.openFromSearch(uid);
    EXPECT_EQ(model_->navigation.currentUid(), "aaaaaaaaaaa2") << uid;
  }
  // Both refused uids still bring the window forward. The first call already makes it visible, so
  // the count of two shows that present() is not skipped for a visible window.
  EXPECT_EQ(window_.presented, 2);
  EXPECT_TRUE(window_.visible);
  EXPECT_EQ(mainWindowOpened, 1);
  EXPECT_EQ(loaded().size(), 1u);
}

// An empty string counts as no title or no hint. The last fallback is a localized text, here in
// English because of SetUp.
TEST_F(Navigation, TitleFallsBackFromTitleToHintToNewDraft) {
  struct Case {
    const char* title;
    const char* hint;
    const char* expected;
  };
  for (const auto& c : std::vector<Case>{
           {"Title", "Hint.", "Title"}, {"", "Hint.", "Hint."}, {"", "", "New draft"}}) {
    model_->navigation.liveTitle = c.title;
    model_->navigation.liveHint = c.hint;
    EXPECT_EQ(model_->navigation.titleText(), c.expected);
  }
}

// Expected texts come from t(), so this checks which key a status picks and not the wording.
// Syncing and pending share one text.
TEST_F(Navigation, StatusTextFollowsTheSyncStatus) {
  const std::vector<std::pair<SyncStatus, std::string>> cases{
      {SyncStatus::local, t("mac.status.local")},
      {SyncStatus::synced, t("mac.status.synced")},
      {SyncStatus::syncing, t("editor.status.saving")},
      {SyncStatus::pending, t("editor.status.saving")},
      {SyncStatus::offline, t("mac.status.offline")},
      {SyncStatus::paused, t("mac.status.paused")},
      {SyncStatus::signedOut, t("mac.status.signin_again")},
  };
  for (const auto& [status, text] : cases) {
    model_->sync.syncStatus = status;
    EXPECT_EQ(model_->navigation.statusText(), text) << to_string(status);
  }
}

// The first two numbers of Stats are words and selected words: 1234 with 1 selected reads "1 of
// 1,234 words". Presence appears only with an account, and a single word takes the singular.
TEST_F(Navigation, SubtitleJoinsStatusPresenceAndCounts) {
  model_->sync.syncStatus = SyncStatus::synced;
  model_->navigation.stats = Stats{1234, 0, 0, 0};
  model_->session.here = {"mac"};  // ignored while signed out
  EXPECT_EQ(model_->navigation.subtitle(), "Synced · 1,234 words");

  model_->navigation.stats = Stats{1234, 1, 0, 0};
  EXPECT_EQ(model_->navigation.subtitle(), "Synced · 1 of 1,234 words");

  signIn();
  model_->navigation.stats = Stats{1, 0, 0, 0};
  EXPECT_EQ(model_->navigation.subtitle(), "Synced · " + t("mac.status.here_mac") + " · 1 word");
  // With both kinds of device present, only the web text is shown.
  model_->session.here = {"mac", "web"};
  EXPECT_EQ(model_->navigation.subtitle(), "Synced · " + t("mac.status.here_web") + " · 1 word");
}

TEST_F(Navigation, SiteAddressesTakeOnlyPlainSitePaths) {
  std::vector<std::string> logged;
  // The sink writes to a vector local to this test, so the previous one must be back before the
  // test returns. Use EXPECT and not ASSERT up to that point: a fatal failure would return early
  // and leave the sink in place.
  auto previous = setDiagSink([&](std::string_view line) { logged.emplace_back(line); });
  const std::string server = Account::server();
  // The address ends in a slash and the paths begin with one; the expected results hold just one
  // between them.
  Account::useServer("https://tavrin.example/");
  struct Case {
    std::string locale;
    std::string path;
    std::optional<std::string> expected;
  };
  // English paths get no prefix, while other locales go in front: "/" in Spanish becomes "/es/".
  // Refused are paths without a leading slash or with two, and those holding "@", a backslash or a
  // control character. The row with a NUL gives its length, 4, because a plain literal would end
  // at the NUL and pass as "/x".
  const std::vector<Case> cases{
      {"en", "/changelog", "https://tavrin.example/changelog"},
      {"en", "/contact?topic=desktop", "https://tavrin.example/contact?topic=desktop"},
      {"ja", "/membership/changeplan", "https://tavrin.example/ja/membership/changeplan"},
      {"es", "/", "https://tavrin.example/es/"},
      {"en", "/%zz", "https://tavrin.example/"},  // does not parse: the service's address
      {"en", "", std::nullopt},
      {"en", "changelog", std::nullopt},
      {"en", "https://evil.example/", std::nullopt},
      {"en", "//evil.example/x", std::nullopt},
      {"en", "/@evil.example", std::nullopt},
      {"en", "/x?u=a@b", std::nullopt},
      {"en", "/\\evil.example", std::nullopt},
      {"en", "/x\ny", std::nullopt},
      {"en", std::string("/x\0y", 4), std::nullopt},
      {"en", "/x\x7fy", std::nullopt},
      {"en", "/x\xc2\x85y", std::nullopt},  // NEXT LINE, a C1 control
  };
  for (const auto& c : cases) {
    L10n::use(c.locale);
    logged.clear();
    EXPECT_EQ(tvn::Navigation::siteURL(c.path), c.expected) << c.path;
    // A refusal leaves exactly one diagnostic line. The path that does not parse is no refusal: it
    // yields an address and logs nothing.
    EXPECT_EQ(logged.size(), c.expected ? 0u : 1u) << c.path;
  }
  L10n::use("en");
  std::vector<std::string> opened;
  model_->navigation.openURL = [&](const std::string& url) { opened.push_back(url); };
  // The refused path comes first, so the single entry in the list shows that it never reached
  // openURL.
  model_->navigation.openSite("//evil.example");
  model_->navigation.openSite("/changelog");
  EXPECT_EQ(opened, std::vector<std::string>{"https://tavrin.example/changelog"});
  setDiagSink(previous);
  Account::useServer(server);
}

TEST_F(Navigation, FocusModeWithoutAWindowDoesNothing) {
  model_->navigation.toggleFocus();
  EXPECT_FALSE(model_->navigation.inFocus());
  EXPECT_TRUE(page_->argsOf(kSetFocus).empty());
}

// Follows one full round: entering shows the draft, hides the sidebar, fills the screen and tells
// the page; leaving undoes the sidebar and the full screen.
TEST_F(Navigation, FocusModeEntersAndLeavesTheFullScreenItMade) {
  model_->navigation.attach(window_);
  model_->navigation.route = Route::drafts;
  model_->navigation.sidebar = SplitVisibility::all;
  model_->navigation.toggleFocus();
  EXPECT_TRUE(model_->navigation.inFocus());
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  EXPECT_EQ(model_->navigation.sidebar(), SplitVisibility::detailOnly);
  EXPECT_TRUE(window_.fullScreen);
  EXPECT_EQ(page_->argsOf(kSetFocus), (std::vector<Json>{{{"on", true}, {"width", 1440.0}}}));
  EXPECT_EQ(focusCalls(), 1u);

  model_->navigation.toggleSidebar();  // the sidebar stays hidden in focus mode
  EXPECT_EQ(model_->navigation.sidebar(), SplitVisibility::detailOnly);
  // Puts the pointer at the top edge, where the chrome shows, so that leaving has something to
  // clear.
  model_->navigation.focusPointer(0);
  model_->navigation.toggleFocus();
  EXPECT_FALSE(model_->navigation.inFocus());
  EXPECT_FALSE(model_->navigation.focusChrome());
  EXPECT_EQ(model_->navigation.sidebar(), SplitVisibility::all);
  // The fake window emits its signal during this very step, so leaving focus mode has to cope with
  // being told that full screen ended.
  EXPECT_FALSE(window_.fullScreen);
  EXPECT_EQ(page_->argsOf(kSetFocus).back(), (Json{{"on", false}, {"width", 0}}));
}

TEST_F(Navigation, AWindowAlreadyInFullScreenStaysThere) {
  model_->navigation.attach(window_);
  // Set directly, so focus mode finds a full screen it did not make and must not end. The sidebar,
  // hidden beforehand, likewise stays hidden.
  window_.fullScreen = true;
  model_->navigation.sidebar = SplitVisibility::detailOnly;
  model_->navigation.toggleFocus();
  model_->navigation.toggleFocus();
  EXPECT_TRUE(window_.fullScreen);
  EXPECT_EQ(model_->navigation.sidebar(), SplitVisibility::detailOnly);
}

TEST_F(Navigation, LeavingFullScreenByOtherMeansEndsFocusMode) {
  model_->navigation.attach(window_);
  model_->navigation.toggleFocus();
  window_.setFullScreen(false);  // the window's own control
  EXPECT_FALSE(model_->navigation.inFocus());
  // No sidebar value was set here, so this is the one the model started with.
  EXPECT_EQ(model_->navigation.sidebar(), SplitVisibility::all);
  EXPECT_EQ(page_->argsOf(kSetFocus).back(), (Json{{"on", false}, {"width", 0}}));
}

// Entering ends typing with a single fade signal and sets the travel to zero, so a later count
// starts afresh.
TEST_F(Navigation, EnteringFocusModeWhileTypingBringsTheToolbarBack) {
  model_->navigation.attach(window_);
  model_->navigation.typing = true;
  model_->navigation.mouseTravel = 3;
  model_->navigation.toggleFocus();
  EXPECT_FALSE(model_->navigation.typing);
  EXPECT_EQ(model_->navigation.mouseTravel, 0);
  EXPECT_EQ(fades_, std::vector<bool>{false});
}

TEST_F(Navigation, ChromeShowsAtTheTopEdgeAndStaysUntilThePointerGoesWellAway) {
  model_->navigation.attach(window_);
  pointer(3);  // outside focus mode nothing shows
  EXPECT_FALSE(model_->navigation.focusChrome());
  model_->navigation.toggleFocus();
  // Below 6 points the chrome appears, from 76 on it goes, and in between the last state holds: 40
  // is hidden at first, shown after 5.9, and hidden again after 76.
  const std::vector<std::pair<double, bool>> path{
      {40, false}, {6, false},  {5.9, true}, {40, true},  {75.9, true},
      {76, false}, {40, false}, {6, false},  {5.9, true},
  };
  for (const auto& [fromTop, shown] : path) {
    pointer(fromTop);
    EXPECT_EQ(model_->navigation.focusChrome(), shown) << fromTop;
  }
  FakeWindow other;  // events of another window do not count
  // A move to 200 in the attached window would hide the chrome, so this shows that the event's
  // window is checked.
  model_->navigation.pointerEvent({PointerEvent::Kind::moved, &other, 200, 0, 0});
  EXPECT_TRUE(model_->navigation.focusChrome());
  pointer(200, 0, 0, PointerEvent::Kind::leftDown);  // nor do presses
  EXPECT_TRUE(model_->navigation.focusChrome());
}

TEST_F(Navigation, TypingEndsAfterMoreThanSixPointsOfTravelOrAClick) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> moves;
    PointerEvent::Kind last;
    bool ends;
  };
  // Travel adds up the sizes of both axes over all moves. The first case gives 4 + 3 = 7 and ends
  // typing, though the straight line is only 5; the second gives 4 + 2 = 6, which is not more than
  // six.
  const std::vector<Case> cases{
      {"4 across and 3 down", {{4, 0}, {0, -3}}, PointerEvent::Kind::moved, true},
      {"exactly 6", {{2, 2}, {-1, 1}}, PointerEvent::Kind::moved, false},
      {"a click", {}, PointerEvent::Kind::leftDown, true},
  };
  for (const auto& c : cases) {
    fades_.clear();
    model_->navigation.typing = true;
    // Cases share one model, so travel left by one must not count towards the next.
    model_->navigation.mouseTravel = 0;
    for (const auto& [dx, dy] : c.moves) pointer(300, dx, dy);
    if (c.last == PointerEvent::Kind::leftDown) pointer(300, 0, 0, c.last);
    EXPECT_EQ(model_->navigation.typing, !c.ends) << c.name;
    EXPECT_EQ(fades_, c.ends ? std::vector<bool>{false} : std::vector<bool>{}) << c.name;
  }
}

TEST_F(Navigation, PointerEventsClearLeftoverDragMarkers) {
  model_->library.dropLanding = DropLanding{"aaaaaaaaaaa2", true};
  model_->library.dropInto = "fffffffffff2";
  model_->library.dragging = true;
  pointer(300);
  EXPECT_FALSE(model_->library.dropLanding().has_value());
  EXPECT_FALSE(model_->library.dropInto().has_value());
  EXPECT_FALSE(model_->library.dragging());
}

TEST_F(Navigation, AttachingObservesOnlyTheLatestWindow) {
  model_->navigation.attach(window_);
  EXPECT_EQ(window_.editorViewFocused, 1);  // keys typed before the page shows reach it
  // Attaching the same window again changes nothing, so the editor view is not focused twice.
  model_->navigation.attach(window_);
  EXPECT_EQ(window_.editorViewFocused, 1);

  // Once the page is shown, attaching another window no longer focuses its editor view, as the
  // zero below confirms.
  model_->navigation.editorShown = true;
  window_.closing().emit();  // the page's edits are flushed, then a picture is taken
  EXPECT_EQ(page_->argsOf(kFlush).size(), 1u);
  EXPECT_EQ(pictures_, 1);

  FakeWindow next;
  model_->navigation.attach(next);
  EXPECT_EQ(next.editorViewFocused, 0);
  window_.closing().emit();  // the old window is no longer observed
  EXPECT_EQ(page_->argsOf(kFlush).size(), 1u);
  EXPECT_EQ(pictures_, 1);
  // Focus mode now belongs to the newer window and has put it in full screen. Without that,
  // setFullScreen(false) below would emit nothing.
  model_->navigation.toggleFocus();
  window_.leftFullScreen().emit();
  EXPECT_TRUE(model_->navigation.inFocus());
  next.setFullScreen(false);
  EXPECT_FALSE(model_->navigation.inFocus());
}

}  // namespace
}  // namespace tvn
