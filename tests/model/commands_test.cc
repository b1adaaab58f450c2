/*
 * Runs the model's commands and checks what reaches a recorded page, desktop and window. Setup
 * leaves a signed-in model showing one stored draft. A test then changes the route, account,
 * window or page reply, runs a command, and reads the outcome from the page's calls, the fake
 * desk, the opened addresses, the notice or the captured log. A new model must go through the
 * arranging step before use, since that both connects the fakes and wipes what starting up
 * recorded. Results can be read straight after a command because the fake desk answers within the
 * call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "account/account.h"
#include "base/diag.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "model/page_wire.h"
#include "model_with_page.h"

namespace tvn {
namespace {

const std::string kExport = "exportAs";
const std::string kCurrent = "aaaaaaaaaaa2";
const std::string kOther = "bbbbbbbbbbb2";

// The desktop side of commands without a display: it records what it is asked and answers
// save dialogs with `answer`.
class FakeDesk : public CommandsPort {
 public:
  // One save dialog that was asked for. It is recorded before the answer is given, so a cancelled
  // dialog still counts as asked.
  struct SaveAsk {
    std::string name;
    std::string extension;
    bool onWindow = false;
  };
  // One pop-up menu request. The items are kept whole, so a test can look at titles, separators
  // and order after the command has returned.
  struct Pop {
    std::vector<ActionItem> items;
    std::string anchor;
    bool above = false;
  };

  // The path each save dialog returns. Left empty it stands for a cancelled dialog, which is also
  // the state after every arrange().
  std::optional<std::filesystem::path> answer;
  std::vector<SaveAsk> saves;
  std::vector<ClipboardContent> clipboards;
  std::vector<std::string> prints;
  std::vector<Pop> pops;

  // Calls chosen before returning, where a real dialog would answer later. That is why a test can
  // read the written file on the line after the command.
  void chooseSaveFile(const std::string& name, const std::string& extension, bool onWindow,
                      std::function<void(std::optional<std::filesystem::path>)> chosen) override {
    saves.push_back({name, extension, onWindow});
    chosen(answer);
  }
  void setClipboard(const ClipboardContent& content) override { clipboards.push_back(content); }
  void print(const std::string& jobTitle) override { prints.push_back(jobTitle); }
  void popMenu(std::vector<ActionItem> items, const std::string& anchor, bool above) override {
    pops.push_back({std::move(items), anchor, above});
  }
};

// A window whose state is plain fields, so a test can hide it or count how often the keyboard went
// back to the editor without opening anything.
class ShownWindow : public WindowPort {
 public:
  bool visible = true;
  bool full = false;
  // Counts calls instead of keeping a flag, so a check for 1 also catches a command that hands the
  // keyboard over twice.
  int keyboardGiven = 0;

  bool isVisible() const override { return visible; }
  void present() override { visible = true; }
  bool isFullScreen() const override { return full; }
  void setFullScreen(bool on) override { full = on; }
  double screenWidth() const override { return 1280; }
  void focusEditorView() override { ++keyboardGiven; }
};

// Reads in binary mode so that exported bytes compare exactly. A file that cannot be opened gives
// an empty string, so a missing export shows up as a content mismatch.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Commands : public testing::ModelWithPage {
 protected:
  void SetUp() override {
    // The language is fixed before the model starts, because expected texts are looked up with t()
    // and the changelog address depends on it.
    L10n::use("en");
    // The sink goes in before the base SetUp, so lines logged while the model starts land in log_,
    // where arrange() then clears them. The earlier sink is kept for TearDown to put back.
    previousSink_ = setDiagSink([this](std::string_view line) { log_.emplace_back(line); });
    ModelWithPage::SetUp();
    arrange();
  }

  void TearDown() override {
    // The model ends before the sink is put back, so a line it logs while ending still goes to
    // log_, which is alive until the fixture itself is destroyed.
    model_.reset();
    setDiagSink(previousSink_);
    L10n::reset();
  }

  // A fresh model, signed in, showing the stored draft kCurrent titled "Title".
  void restart() {
    // The old model is let go before the next one starts, so the two never share the fakes. The
    // fixture's pointers and lambdas stay usable because they go through model_ at the time of the
    // call.
    model_.reset();
    startModel();
    arrange();
  }

  // Puts a newly started model into the common starting state. It is needed after each
  // startModel(), since the port, window and callbacks belong to the model and a new one has none
  // of these fakes.
  void arrange() {
    // Assigning fresh values keeps the objects at the same address while dropping earlier records
    // and, above all, an answer left by the previous case, which would otherwise let a later
    // export write a file.
    desk_ = FakeDesk();
    window_ = ShownWindow();
    model_->commands.commandsPort = &desk_;
    model_->navigation.window = &window_;
    model_->navigation.openURL = [this](const std::string& url) { opened_.push_back(url); };
    model_->navigation.openSettings = [this] { ++settingsOpened_; };
    model_->sync.account = AccountInfo{"", 1, 7, "Ann", "ann@example.com"};
    // Stored before it is made current, so that the current uid has a row in the library. Pin,
    // archive, trash and the like are unavailable without one.
    storeDraft(kCurrent, "Title");
    model_->navigation.currentUid = kCurrent;
    model_->navigation.liveTitle = "Title";
    // The records are wiped last because the steps above may themselves cause page calls or log
    // lines. Tests compare whole lists, so one leftover entry would fail them.
    page_->calls.clear();
    opened_.clear();
    settingsOpened_ = 0;
    log_.clear();
  }

  // Saves through the store and then publishes the store's list again. Titles and availability are
  // worked out from library.docs, so saving alone would not be enough for the commands to see the
  // draft.
  void storeDraft(const std::string& uid, const std::string& title) {
    const Bytes state{1};
    model_->store->saveDoc(uid, title, state, 1, 1, "text", 1, std::nullopt, false);
    model_->library.docs = model_->store->list();
  }

  // Looks the draft up in the published list, not the store, so a check sees what the rest of the
  // model sees. The result is null when no row has that uid.
  const DocRow* row(const std::string& uid) const {
    for (const auto& d : model_->library.docs())
      if (d.uid == uid) return &d;
    return nullptr;
  }

  // The page functions called, in order.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& c : page_->calls) out.push_back(c.name);
    return out;
  }

  // Sets the reply for exports from here on, not just the next one. It holds until it is replaced
  // or erased, so several exports in a test can share it.
  void answerExport(Json reply) { page_->answers[kExport] = std::move(reply); }

  // The model points at both; TearDown ends it before they go.
  FakeDesk desk_;
  ShownWindow window_;
  std::vector<std::string> opened_;
  int settingsOpened_ = 0;
  std::vector<std::string> log_;
  DiagSink previousSink_;
};

using Calls = std::vector<std::string>;

// A title switches to its alternative when three things hold: the id is one of the toggles, the
// command has an alternative, and the matching state is on. Each row of the table breaks or meets
// one of these.
TEST_F(Commands, TitlesFollowTheCurrentDraftAndReading) {
  const Cmd pin{"doc.pin", "mac.menu.pin", "mac.menu.unpin"};
  const Cmd pinNoAlt{"doc.pin", "mac.menu.pin", std::nullopt};
  const Cmd archive{"doc.archive", "mac.menu.archive", "mac.menu.unarchive"};
  const Cmd aloud{"read.aloud", "cmd.read.aloud", "cmd.read.aloud_stop"};
  const Cmd other{"doc.rename", "cmd.doc.rename", "mac.menu.unpin"};
  struct Case {
    const char* state;
    // A reference, so the commands above must outlive the table. They are locals of the same test,
    // declared first.
    const Cmd& cmd;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", pin, t("mac.menu.pin")},
      {"pinned", pin, t("mac.menu.unpin")},
      {"pinned", pinNoAlt, t("mac.menu.pin")},
      {"pinned unsaved", pin, t("mac.menu.pin")},  // another uid is current: no row
      {"archived", pin, t("mac.menu.pin")},
      {"archived", archive, t("mac.menu.unarchive")},
      {"plain", archive, t("mac.menu.archive")},
      {"reading", aloud, t("cmd.read.aloud_stop")},
      {"plain", aloud, t("cmd.read.aloud")},
      {"pinned", other, t("cmd.doc.rename")},  // only the three toggles use their alt
  };
  for (const auto& c : cases) {
    std::string state = c.state;
    DocRow current{.uid = kCurrent, .title = "Title"};
    // A prefix test, so "pinned unsaved" also gets a pinned row. In that case the current uid is
    // then set to kOther, which has no row, and the title stays the plain one although a pinned
    // draft exists in the list.
    current.pinned = state.starts_with("pinned");
    current.archived = state == "archived";
    // The whole list is replaced for each case, so flags from the case before do not carry over
    // and no restart is needed.
    model_->library.docs = std::vector<DocRow>{current};
    model_->navigation.currentUid.set(state == "pinned unsaved" ? kOther : kCurrent);
    model_->session.reading = state == "reading";
    EXPECT_EQ(model_->commands.title(c.cmd), c.expected) << c.state << " " << c.cmd.id;
  }
}

// Two conditions are told apart here. Formatting needs just the draft page, so it is available on
// a draft that was never saved, while pin, trash, duplicate, archive and folder also need a stored
// row. Application commands such as doc.new work on other pages too.
TEST_F(Commands, AvailabilityFollowsRouteAndStoredDraft) {
  struct Case {
    Route route;
    bool stored;
    const char* id;
    bool expected;
  };
  const Case cases[] = {
      {Route::drafts, true, "doc.pin", false},
      {Route::drafts, true, "fmt.h1", false},
      {Route::drafts, true, "share.md", false},
      {Route::drafts, true, "share.copy_md", false},
      {Route::drafts, true, "doc.new", true},
      {Route::drafts, true, "go.log", true},
      {Route::drafts, true, "view.sidebar", true},
      {Route::log, false, "write.habits", true},
      {Route::templates, false, "folder.new", true},
      {Route::record, false, "help.feedback", true},
      {Route::doc, false, "doc.pin", false},  // a new draft never saved has no row
      {Route::doc, false, "doc.trash", false},
      {Route::doc, false, "doc.duplicate", false},
      {Route::doc, false, "doc.archive", false},
      {Route::doc, false, "doc.folder", false},
      {Route::doc, false, "fmt.h1", true},
      {Route::doc, true, "doc.pin", true},
      {Route::doc, true, "doc.folder", true},
      {Route::doc, true, "no.such.command", true},  // unknown ids follow the route
      {Route::drafts, true, "no.such.command", false},
  };
  for (const auto& c : cases) {
    // kCurrent is the one draft arrange() stored, so pointing at kOther is enough to stand for a
    // draft without a row.
    model_->navigation.currentUid.set(c.stored ? kCurrent : kOther);
    model_->navigation.route = c.route;
    EXPECT_EQ(model_->commands.canRun(c.id), c.expected) << c.id << " on " << to_string(c.route);
  }
}

// Every id that run knows, from the same start: signed in, a stored draft shown.
TEST_F(Commands, RunsEveryCommand) {
  // Builds a check to be run later. The expected list is captured by value because the parameter
  // is gone by then, while calls() is evaluated only when the check runs, after the command.
  auto pageCalled = [this](Calls expected) {
    return [this, expected] { EXPECT_EQ(calls(), expected); };
  };
  // For commands that act on the text: besides the page call, the editor must get the keyboard
  // back exactly once, so that typing can go on after a menu or button was used.
  auto pageCalledKeepingKeyboard = [this](Calls expected) {
    return [this, expected] {
      EXPECT_EQ(calls(), expected);
      EXPECT_EQ(window_.keyboardGiven, 1);
    };
  };
  auto routed = [this](Route route) {
    return [this, route] { EXPECT_EQ(model_->navigation.route(), route); };
  };
  auto noArrange = [] {};
  struct Case {
    std::string id;
    // Runs after restart() and before the command, so it can override the common starting state.
    std::function<void()> arrange;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"pencil.edit", noArrange, pageCalled({"pencil"})},
      {"pencil.ask", noArrange, pageCalled({"panel(ask)"})},
      {"pencil.review", noArrange, pageCalled({"panel(review)"})},
      {"read.reader", noArrange, pageCalled({"panel(read)"})},
      {"read.outline", noArrange, pageCalled({"panel(outline)"})},
      {"doc.history", noArrange, pageCalled({"panel(history)"})},
      {"write.session", noArrange, pageCalledKeepingKeyboard({"tool(session)"})},
      {"write.rest", noArrange, pageCalledKeepingKeyboard({"tool(rest)"})},
      {"read.aloud", [this] { model_->commands.soundOutput = [] { return true; }; },
       pageCalledKeepingKeyboard({"tool(aloud)"})},
      // Without sound the engine reads into nothing and says nothing: the user is told at once.
      {"read.aloud", [this] { model_->commands.soundOutput = [] { return false; }; },
       [this] {
         // The request must stop before the page, so an empty call list matters here as much as
         // the notice does.
         EXPECT_EQ(calls(), Calls{});
         EXPECT_EQ(model_->notice(), t("editor.read_aloud_no_sound"));
       }},
      // Stopping a reading needs no sound.
      {"read.aloud",
       [this] {
         // Sound is reported as missing on purpose: with a reading under way the command means
         // stop, so the sound check has to be passed over and the page still called.
         model_->commands.soundOutput = [] { return false; };
         model_->session.reading = true;
       },
       pageCalledKeepingKeyboard({"tool(aloud)"})},
      {"write.grid", noArrange, pageCalledKeepingKeyboard({"tool(grid)"})},
      {"write.proof", noArrange, pageCalledKeepingKeyboard({"tool(proof)"})},
      {"doc.rename", noArrange, pageCalledKeepingKeyboard({"rename"})},
      {"fmt.text", noArrange, pageCalledKeepingKeyboard({"format(text)"})},
      {"fmt.h1", noArrange, pageCalledKeepingKeyboard({"format(h1)"})},
      {"fmt.h2", noArrange, pageCalledKeepingKeyboard({"format(h2)"})},
      {"fmt.h3", noArrange, pageCalledKeepingKeyboard({"format(h3)"})},
      {"fmt.bullet", noArrange, pageCalledKeepingKeyboard({"format(bullet)"})},
      {"fmt.numbered", noArrange, pageCalledKeepingKeyboard({"format(numbered)"})},
      {"fmt.todo", noArrange, pageCalledKeepingKeyboard({"format(todo)"})},
      {"fmt.quote", noArrange, pageCalledKeepingKeyboard({"format(quote)"})},
      {"fmt.code", noArrange, pageCalledKeepingKeyboard({"format(code)"})},
      {"doc.save_version", noArrange, pageCalled({"saveVersion"})},
      {"doc.tidy", [this] { page_->answers["tidy"] = true; },
       [this] {
         EXPECT_EQ(calls(), Calls{"tidy"});
         EXPECT_EQ(model_->notice(), t("editor.tidy.done"));
       }},
      {"write.habits", noArrange, routed(Route::record)},
      {"go.drafts", noArrange, routed(Route::drafts)},
      {"go.log", noArrange, routed(Route::log)},
      {"go.templates", noArrange, routed(Route::templates)},
      {"go.settings", noArrange, [this] { EXPECT_EQ(settingsOpened_, 1); }},
      {"doc.search", noArrange, [this] { EXPECT_TRUE(model_->navigation.showPalette()); }},
      {"view.keys", noArrange, [this] { EXPECT_TRUE(model_->navigation.showShortcuts()); }},
      {"view.sidebar", noArrange,
       [this] { EXPECT_EQ(model_->navigation.sidebar(), SplitVisibility::detailOnly); }},
      {"view.focus", noArrange, [this] { EXPECT_TRUE(model_->navigation.inFocus()); }},
      {"help.whats_new", noArrange,
       [this] {
         // Trailing slashes are removed so that joining the path gives a single slash. With
         // English in use no language part is expected before the path.
         std::string base = Account::server();
         while (base.ends_with('/')) base.pop_back();
         EXPECT_EQ(opened_, Calls{base + "/changelog"});
       }},
      {"doc.new", noArrange,
       [this] {
         EXPECT_NE(model_->navigation.currentUid(), kCurrent);
         EXPECT_TRUE(Store::isUid(model_->navigation.currentUid()));
         EXPECT_EQ(model_->navigation.route(), Route::doc);
         // Guards the index below. An ASSERT inside a lambda leaves that lambda alone, so the loop
         // goes on with the next command.
         ASSERT_EQ(page_->argsOf("load").size(), 1u);
         EXPECT_EQ(page_->argsOf("load")[0]["record"],
                   PageSession::blank(model_->navigation.currentUid()));
         // Focus has to come last: the blank draft is loaded first, and then the keyboard goes to
         // it.
         EXPECT_EQ(calls().back(), "focus");
       }},
      {"doc.pin", noArrange, [this] { EXPECT_TRUE(row(kCurrent)->pinned); }},
      {"doc.archive", noArrange, [this] { EXPECT_TRUE(row(kCurrent)->archived); }},
      {"doc.trash", noArrange, [this] { EXPECT_TRUE(row(kCurrent)->deletedAt.has_value()); }},
      {"folder.new", noArrange, [this] { EXPECT_EQ(model_->library.folders().size(), 1u); }},
      {"doc.folder", noArrange,
       [this] {
         // The item checks below index into the recorded menu, so its presence is asserted first.
         ASSERT_EQ(desk_.pops.size(), 1u);
         EXPECT_EQ(desk_.pops[0].anchor, "title");
         EXPECT_FALSE(desk_.pops[0].above);
         ASSERT_FALSE(desk_.pops[0].items.empty());
         EXPECT_EQ(desk_.pops[0].items.back().title, t("mac.menu.new_folder"));
       }},
      {"doc.duplicate", noArrange,
       [this] {
         auto made = calls();
         // Looks for the call anywhere in the list, which leaves room for other page calls around
         // it. Most other cases compare the full list.
         EXPECT_NE(std::find(made.begin(), made.end(), "duplicate"), made.end());
       }},
      {"share.copy_md",
       [this] {
         answerExport({{"text", "# Title"}});
       },
       [this] {
         // Compares the complete argument list, so a second export request or a wrong format would
         // fail as well.
         EXPECT_EQ(page_->argsOf(kExport), (std::vector<Json>{{{"format", "md"}}}));
         EXPECT_EQ(desk_.clipboards, (std::vector<ClipboardContent>{{.text = "# Title"}}));
         EXPECT_EQ(model_->notice(), t("editor.export.copied_md"));
       }},
      {"share.copy_rich",
       [this] {
         answerExport({{"html", "<p>Hi</p>"}, {"text", "Hi"}});
       },
       [this] {
         ASSERT_EQ(desk_.clipboards.size(), 1u);
         const auto& copied = desk_.clipboards[0];
         EXPECT_EQ(copied.html, "<p>Hi</p>");
         ASSERT_TRUE(copied.rtf.has_value());
         // The C++ escape stands for one backslash, so this looks for the text in its own braces
         // followed by a paragraph end and the closing brace. The rest of the RTF is left open to
         // change.
         EXPECT_NE(copied.rtf->find("{Hi}\\par}"), std::string::npos);
         EXPECT_EQ(copied.text, "Hi");
         EXPECT_EQ(model_->notice(), t("editor.export.copied_rich"));
       }},
      {"share.copy_wechat",
       [this] {
         answerExport({{"html", "<p>Hi</p>"}});
       },
       [this] {
         EXPECT_EQ(page_->argsOf(kExport), (std::vector<Json>{{{"format", "wechat"}}}));
         // The reply has HTML but no text, so the plain text is expected to be empty and no RTF is
         // expected, unlike the rich copy above.
         EXPECT_EQ(desk_.clipboards,
                   (std::vector<ClipboardContent>{{.html = "<p>Hi</p>", .text = ""}}));
         EXPECT_EQ(model_->notice(), t("editor.export.copied_wechat"));
       }},
      {"share.md",
       [this] {
         // Both keys are given to settle which one is used. The file must hold the text as it is
         // and not the decoded Base64.
         answerExport({{"text", "# Title"}, {"base64", "eHl6"}});
         desk_.answer = home_.root() / "out.md";
       },
       [this] {
         ASSERT_EQ(desk_.saves.size(), 1u);
         EXPECT_EQ(desk_.saves[0].name, "Title.md");
         EXPECT_EQ(desk_.saves[0].extension, "md");
         EXPECT_TRUE(desk_.saves[0].onWindow);
         EXPECT_EQ(readFile(home_.root() / "out.md"), "# Title");  // the text wins
       }},
      {"share.docx",
       [this] {
         answerExport({{"base64", "UEsDBA=="}});
         desk_.answer = home_.root() / "out.docx";
       },
       [this] {
         EXPECT_EQ(page_->argsOf(kExport), (std::vector<Json>{{{"format", "docx"}}}));
         // The file must hold the four decoded bytes, not the Base64 characters. This is the path
         // for formats that are not text.
         EXPECT_EQ(readFile(home_.root() / "out.docx"), std::string("PK\x03\x04", 4));
       }},
      {"share.html",
       [this] {
         answerExport({{"text", "<h1>Title</h1>"}});
         desk_.answer = home_.root() / "out.html";
       },
       [this] {
         EXPECT_EQ(desk_.saves[0].name, "Title.html");
         EXPECT_EQ(readFile(home_.root() / "out.html"), "<h1>Title</h1>");
       }},
      {"share.print", noArrange, [this] { EXPECT_EQ(desk_.prints, Calls{"Title"}); }},
      {"no.such.command", noArrange,
       [this] {
         // The whole log is compared, so an unknown id must give exactly one line, with the id in
         // it, and have no effect on the page or route.
         EXPECT_EQ(log_, Calls{"[tvn] unknown command no.such.command"});
         EXPECT_TRUE(calls().empty());
         EXPECT_EQ(model_->navigation.route(), Route::doc);
       }},
  };
  for (const auto& c : cases) {
    // Names the command in a failure message, since the checks are shared lambdas whose own lines
    // do not tell which case failed.
    SCOPED_TRACE(c.id);
    // Each command starts from a new model, because many of them change the route, the current
    // draft or its row. The order of arrange, run and check then matters only within a case.
    restart();
    c.arrange();
    model_->commands.run(c.id);
    c.check();
  }
}

TEST_F(Commands, EditorCommandsNeedTheDraftShownAndThePencilAnAccount) {
  // The lambdas capture the fixture and reach the model when called, so the same list can be used
  // again after each restart().
  const std::vector<std::function<void()>> all = {
      [this] { model_->commands.pencil(); },
      [this] { model_->commands.panel(PagePanel::ask); },
      [this] { model_->commands.panel(PagePanel::history); },
      [this] { model_->commands.page(PageTool::grid); },
      [this] { model_->commands.format(BlockKind::h2); },
      [this] { model_->commands.rename(); },
      [this] { model_->commands.saveVersion(); },
      [this] { model_->commands.tidy(); }};
  // Another page shown: nothing at all, signed in or not.
  for (Route route : {Route::drafts, Route::templates, Route::record, Route::log}) {
    for (bool signedIn : {true, false}) {
      restart();
      // Has to follow restart(), which signs in again through arrange().
      if (!signedIn) model_->sync.account = std::nullopt;
      model_->navigation.route = route;
      for (const auto& command : all) command();
      EXPECT_TRUE(calls().empty()) << to_string(route);
      EXPECT_FALSE(model_->notice().has_value()) << to_string(route);
      EXPECT_EQ(window_.keyboardGiven, 0);
    }
  }
  // Signed out with a draft shown: the pencil and panels say why; the rest reach the page.
  restart();
  model_->sync.account = std::nullopt;
  for (PagePanel name : {PagePanel::ask, PagePanel::review, PagePanel::read, PagePanel::outline}) {
    // Cleared on each turn, otherwise the message from the panel before would satisfy the check
    // even if this panel said nothing.
    model_->notice = std::nullopt;
    model_->commands.panel(name);
    EXPECT_EQ(model_->notice(), t("mac.pencil.account")) << wire::name(name);
  }
  // History is refused with its own message, so it is checked apart from the other panels.
  model_->commands.panel(PagePanel::history);
  EXPECT_EQ(model_->notice(), t("mac.history.account"));
  model_->notice = std::nullopt;
  model_->commands.pencil();
  EXPECT_EQ(model_->notice(), t("mac.pencil.account"));
  // Checked before the next calls are made: it shows that the refused pencil and panels did not
  // also reach the page.
  EXPECT_TRUE(calls().empty());
  model_->commands.page(PageTool::proof);
  model_->commands.format(BlockKind::h2);
  model_->commands.rename();
  model_->commands.saveVersion();
  // The order is part of the check, and the refused commands above must not appear in it.
  EXPECT_EQ(calls(), (Calls{"tool(proof)", "format(h2)", "rename", "saveVersion"}));
  // That only plain words become part of a page expression is the page contract's: the
  // commands take its fixed panels, tools and kinds (see the page wire's tests).
}

TEST_F(Commands, OnlyCommandsThePageServesAreOfferedOnceItHasSaid) {
  // Before the page has said, everything is offered.
  EXPECT_TRUE(model_->commands.offered("write.grid"));
  // The page names what it serves in its own terms, not in command ids: "pencil" covers
  // pencil.edit and "panel.outline" covers read.outline. Tools and formats are absent from this
  // list, so they are no longer offered.
  model_->session.handle(msg::Commands{std::vector<std::string>{"pencil", "panel.outline"}});

  // Removing an entry must not leave stray separators. Without the three write commands and
  // fmt.h1, the leading and trailing "-" go, and the two left between pencil.edit and doc.pin
  // become one. doc.pin stays because the page is not the one that provides it.
  const std::vector<std::string> ids = {"-", "write.grid", "-", "pencil.edit", "write.rest", "-",
                                        "write.proof", "-", "doc.pin", "fmt.h1", "-"};
  EXPECT_EQ(model_->commands.offeredOf(ids), (Calls{"pencil.edit", "-", "doc.pin"}));
  EXPECT_TRUE(model_->commands.offered("read.outline"));
  EXPECT_FALSE(model_->commands.offered("read.reader"));
  // What is not offered cannot be run either, even though the route and the stored draft would
  // allow it.
  EXPECT_FALSE(model_->commands.canRun("write.grid"));
  EXPECT_TRUE(model_->commands.canRun("pencil.edit"));
  EXPECT_TRUE(model_->commands.canRun("go.log")) << "a command of the application itself";

  // Named anyway, a command left out reaches nothing and is logged.
  model_->commands.run("write.grid");
  model_->commands.run("fmt.h1");
  model_->commands.run("pencil.edit");
  EXPECT_EQ(calls(), Calls{"pencil"});
  // Two lines for the two commands left out. The third, pencil.edit, is served and so logs
  // nothing.
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_NE(log_[0].find("write.grid"), std::string::npos);

  // The pop-up menus leave them out too.
  for (const auto& item : model_->commands.menuItems({"write.grid", "-", "read.outline"}))
    EXPECT_EQ(item.title, t("cmd.read.outline"));
}

TEST_F(Commands, TidyIsDoneOnlyWhenThePageAnswersTrue) {
  struct Case {
    // Empty means that no reply is set for the page, which is different from a reply of false.
    std::optional<Json> answer;
    std::string expected;
  };
  // The reply is compared strictly with JSON true. The number 1 and the string "true" do not
  // count, and like a missing reply they give the "clean" notice instead of the "done" one.
  const Case cases[] = {{Json(true), t("editor.tidy.done")},
                        {Json(false), t("editor.tidy.clean")},
                        {Json(1), t("editor.tidy.clean")},
                        {Json("true"), t("editor.tidy.clean")},
                        {std::nullopt, t("editor.tidy.clean")}};
  for (const auto& c : cases) {
    restart();
    if (c.answer) page_->answers["tidy"] = *c.answer;
    model_->commands.tidy();
    EXPECT_EQ(model_->notice(), c.expected) << (c.answer ? c.answer->dump() : "none");
  }
}

TEST_F(Commands, ExportNamesFilesSafelyAndEndsQuietlyOnFailure) {
  // Reserved characters in the title become spaces; an untitled empty draft is "New draft".
  model_->navigation.liveTitle = "Q1/Q2: plan";
  answerExport({{"text", "x"}});
  model_->commands.exportDraft("md");
  // The title and the hint are both emptied, so that neither can supply a name and the fallback is
  // what gets tested.
  model_->navigation.liveTitle.set({});
  model_->navigation.liveHint.set({});
  model_->commands.exportDraft("docx");
  ASSERT_EQ(desk_.saves.size(), 2u);
  // Each reserved character becomes one space and runs are not shortened: the colon and the space
  // after it in "Q1/Q2: plan" end up as two spaces.
  EXPECT_EQ(desk_.saves[0].name, "Q1 Q2  plan.md");
  EXPECT_EQ(desk_.saves[1].name, t("editor.new") + ".docx");
  EXPECT_EQ(desk_.saves[1].extension, "docx");

  // No reply, neither key, bad Base64: no dialog. A cancelled dialog writes nothing.
  desk_.saves.clear();
  // Takes away the reply set earlier in this test, so that the page gives none.
  page_->answers.erase(kExport);
  model_->commands.exportDraft("md");
  // HTML under its own key is not file content. An export takes "text" or "base64", so this reply
  // counts as having neither.
  answerExport({{"html", "<p>x</p>"}});
  model_->commands.exportDraft("md");
  answerExport({{"base64", "not base64!"}});
  model_->commands.exportDraft("docx");
  EXPECT_TRUE(desk_.saves.empty());
  answerExport({{"text", "x"}});
  desk_.answer = std::nullopt;
  model_->commands.exportDraft("md");
  // The dialog did open, since there was content to save. With the empty answer the command then
  // ends without a path to write to.
  EXPECT_EQ(desk_.saves.size(), 1u);

  // Without a window the dialog stands alone.
  desk_.saves.clear();
  model_->navigation.window = nullptr;
  model_->commands.exportDraft("md");
  ASSERT_EQ(desk_.saves.size(), 1u);
  EXPECT_FALSE(desk_.saves[0].onWindow);
}

// Here the name comes from the page, so path separators must not survive into the dialog's
// suggestion. The name is cleaned before the desk sees it.
TEST_F(Commands, ThePagesOwnSaveGoesThroughTheSafeName) {
  desk_.answer = home_.root() / "saved.txt";
  struct Case {
    std::string asked, expected;
  };
  // Separators and reserved characters turn into spaces, while dots stay. A space at the start is
  // dropped, as "/etc/passwd" shows. The length limit applies to the part before the extension:
  // 100 characters are cut to 80 and ".md" is added after that. When nothing but separators is
  // left before the extension, the new draft name takes its place.
  const Case cases[] = {
      {"notes.md", "notes.md"},
      {"../../.bashrc", ".. .. .bashrc"},
      {"/etc/passwd", "etc passwd"},
      {"a:b|c.json", "a b c.json"},
      {std::string(100, 'x') + ".md", std::string(80, 'x') + ".md"},  // the extension stays
      {"///.md", t("editor.new") + ".md"},
      {"", t("editor.new")},
  };
  for (const auto& c : cases) {
    desk_.saves.clear();
    model_->commands.save("bytes", c.asked);
    ASSERT_EQ(desk_.saves.size(), 1u);
    EXPECT_EQ(desk_.saves[0].name, c.expected) << c.asked;
    // The extension is already part of the name, so none is passed separately, unlike in
    // exportDraft().
    EXPECT_EQ(desk_.saves[0].extension, "");
  }
  // All the cases wrote to this same path, so the content is that of the last save.
  EXPECT_EQ(readFile(home_.root() / "saved.txt"), "bytes");
  EXPECT_TRUE(desk_.saves[0].onWindow);
  window_.visible = false;  // a hidden window does not take the page's dialog
  model_->commands.save("bytes", "a.txt");
  EXPECT_FALSE(desk_.saves.back().onWindow);
}

TEST_F(Commands, OnlyMarkdownCopiesAwayFromTheDraft) {
  answerExport({{"text", "# T"}, {"html", "<p>T</p>"}});
  // Away from the draft, the rich copy, export, print and the "more" menu do nothing at all, not
  // even ask the page. Copying Markdown is the exception.
  model_->navigation.route = Route::templates;
  model_->commands.copyFormatted("rich");
  model_->commands.exportDraft("md");
  model_->commands.printDraft();
  model_->commands.moreMenu();
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(desk_.saves.empty() && desk_.prints.empty() && desk_.pops.empty());
  model_->commands.copyMarkdown();
  EXPECT_EQ(desk_.clipboards, (std::vector<ClipboardContent>{{.text = "# T"}}));

  // A reply without the needed key leaves the clipboard alone and says nothing.
  model_->navigation.route = Route::doc;
  desk_.clipboards.clear();
  // The successful Markdown copy above may have left its notice, which would hide whether the
  // failed copies below stay silent.
  model_->notice = std::nullopt;
  // Content under "base64" serves file exports but not the clipboard, which needs text or HTML.
  answerExport({{"base64", "eA=="}});
  model_->commands.copyMarkdown();
  model_->commands.copyFormatted("rich");
  EXPECT_TRUE(desk_.clipboards.empty());
  EXPECT_FALSE(model_->notice().has_value());

  // Printing needs the main window.
  model_->navigation.window = nullptr;
  model_->commands.printDraft();
  EXPECT_TRUE(desk_.prints.empty());
}

TEST_F(Commands, MoreMenuHoldsTheShareThenTheMoreSurface) {
  model_->commands.moreMenu();
  ASSERT_EQ(desk_.pops.size(), 1u);
  const auto& pop = desk_.pops[0];
  EXPECT_EQ(pop.anchor, "more");
  EXPECT_FALSE(pop.above);
  const auto& surfaces = CommandTable::shared().surfaces();
  // The extra one is the separator between the two surfaces. The sizes add up because the page has
  // not yet said what it serves, so no entry is left out.
  ASSERT_EQ(pop.items.size(), surfaces.share.size() + 1 + surfaces.more.size());
  // No share picker leads the menu: it starts with the share surface.
  const Cmd* first = CommandTable::shared().byId(surfaces.share.front());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pop.items.front().title, model_->commands.title(*first));
  // Positions count from zero, so the index equal to the number of share entries is the one just
  // after them.
  EXPECT_TRUE(pop.items[surfaces.share.size()].separator);
}

TEST_F(Commands, MenuItemsTakeTitlesIconsShortcutsAndAvailabilityWhenMade) {
  auto items = model_->commands.menuItems({"doc.pin", "-", "no.such", "doc.new", "doc.archive"});
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].title, t("mac.menu.pin"));
  EXPECT_EQ(items[0].icon, "view-pin-symbolic");
  EXPECT_TRUE(items[0].enabled);
  EXPECT_TRUE(items[1].separator);
  EXPECT_TRUE(items[2].separator);  // an id no command defines
  EXPECT_EQ(items[3].accel, "<Control>n");
  EXPECT_FALSE(items[4].checked);

  // Pinned: the alternative title and icon, in menus made from now on.
  auto rows = model_->library.docs();
  // Changes a copy and sets the whole list again, which is how the model gets to know of the new
  // state. The first row is the draft that arrange() stored.
  rows[0].pinned = true;
  model_->library.docs = rows;
  // An item made earlier keeps its title: menu items are snapshots, so a menu has to be built anew
  // to show the current state.
  EXPECT_EQ(items[0].title, t("mac.menu.pin"));
  auto again = model_->commands.menuItems({"doc.pin"});
  EXPECT_EQ(again[0].title, t("mac.menu.unpin"));
  EXPECT_EQ(again[0].icon, "list-remove-symbolic");

  // Off the draft, draft commands are disabled; choosing an entry runs its command.
  model_->navigation.route = Route::log;
  auto off = model_->commands.menuItems({"doc.pin", "go.drafts"});
  EXPECT_FALSE(off[0].enabled);
  EXPECT_TRUE(off[1].enabled);
  // Called directly, as choosing the entry would do. The handler goes through the model, so the
  // route changes at once.
  off[1].handler();
  EXPECT_EQ(model_->navigation.route(), Route::drafts);
}

TEST_F(Commands, NewDraftAlwaysMakesAFreshOneWithZeroCounts) {
  model_->navigation.route = Route::log;
  // Counts that are not zero, so the check for zero below shows a reset and not just the starting
  // values.
  model_->navigation.stats = Stats{10, 2, 50, 1};
  model_->commands.run("doc.new");
  const std::string first = model_->navigation.currentUid();
  model_->commands.run("doc.new");
  // The second call follows while a new, unsaved draft is already shown. That one is not used
  // again: another uid is made.
  EXPECT_NE(model_->navigation.currentUid(), first);
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  const Stats& stats = model_->navigation.stats();
  EXPECT_EQ(stats.words + stats.sel + stats.chars + stats.minutes, 0);
  // The page must have been given the same uid that the model now holds, or later edits would
  // belong to another draft than the one shown.
  EXPECT_EQ(page_->argsOf("load").back()["record"]["uid"], model_->navigation.currentUid());
}

TEST_F(Commands, ChangelogIsTheLocalisedSitePageOnlyInChinese) {
  L10n::use("zh");
  // Taken while Chinese is in use, because the address depends on the language at the time of the
  // call and the test switches it below.
  auto localised = Navigation::siteURL("/changelog");
  model_->commands.run("help.whats_new");
  L10n::use("ja");
  model_->commands.run("help.whats_new");
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0], localised);
  EXPECT_NE(opened_[0].find("/zh/changelog"), std::string::npos);
  // Japanese has no changelog of its own here, so the path must carry no language part and lead to
  // the common page.
  EXPECT_EQ(opened_[1].find("/ja"), std::string::npos);
  EXPECT_TRUE(opened_[1].ends_with("/changelog"));
}

TEST_F(Commands, HabitsNeedAnAccount) {
  model_->sync.account = std::nullopt;
  model_->commands.run("write.habits");
  // The route stays on the draft, so the refusal is just a notice and the user does not end up on
  // a record page without an account.
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  EXPECT_EQ(model_->notice(), t("mac.habits.account"));
}

}  // namespace
}  // namespace tvn
