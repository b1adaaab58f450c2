// Drafts and files made with the editor page's help: drag-out Markdown files, drag
// bookkeeping and the new draft a template starts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/l10n.h"
#include "model_with_page.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened, so a failed write shows up as a text
// mismatch.
std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points the runtime folder into the temporary home for the length of a test, so dragged files
// never land in the real one. The variable is changed before the base set-up builds on it and put
// back after the base tear-down, so the model lives entirely inside the changed environment.
class DuplicateTest : public testing::ModelWithPage {
 protected:
  void SetUp() override {
    L10n::use("en");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    savedRuntime_ = runtime ? std::optional<std::string>(runtime) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", (home_.root() / "run").c_str(), 1);
    fs::create_directories(home_.root() / "run");
    ModelWithPage::SetUp();
  }
  void TearDown() override {
    ModelWithPage::TearDown();
    // A variable that was unset is unset again, not left empty, so later tests in the same process
    // see what was there before.
    savedRuntime_ ? setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1)
                  : unsetenv("XDG_RUNTIME_DIR");
    L10n::reset();
  }

  // A stored draft, listed in the model.
  void addDraft(const std::string& uid, const std::string& title, const std::string& plain) {
    // This writes straight to the store, so the model's list is read again on the next line;
    // without that the library would not show the draft.
    model_->store->createDoc(uid, title, R"({"type":"doc"})", plain, 3, std::nullopt);
    model_->library.docs = model_->store->list();
  }

  // Runs the library's task to its end and returns the file it gave, if there is one.
  std::optional<fs::path> fileFor(const std::string& uid) {
    std::optional<fs::path> file;
    bool over = false;
    // The task and both references are parameters, not captures: a coroutine keeps its parameters,
    // while the captures would go with the temporary lambda. The references point at locals of
    // fileFor, so the wait below must finish before it returns.
    [](Task<std::optional<fs::path>> task, std::optional<fs::path>& out,
       bool& done) -> Task<void> {
      out = co_await task;
      done = true;
    }(model_->library.markdownFile(uid), file, over)
                          .detach();
    testing::runUntil([&] { return over; });
    // Tells a task that never ended from one that ended without a file, as both leave the result
    // empty.
    EXPECT_TRUE(over);
    return file;
  }

  std::optional<std::string> savedRuntime_;
};

TEST_F(DuplicateTest, ADraggedDraftBecomesAMarkdownFileNamedAfterItsTitle) {
  struct Case {
    const char* name;
    std::string title;  // the page's title
    std::string plain;  // the stored text, whose first sentence is the fallback
    std::string file;
  };
  // In the first title the slash and the question mark each become a space and the end is trimmed,
  // so "Moths / why? " keeps three spaces in the middle. In the second the first sentence keeps
  // its full stop, and the extension adds another, giving two dots. With neither title nor text,
  // the name is the one for a new draft.
  const Case cases[] = {
      {"titled", "Moths / why? ", "", "Moths   why.md"},
      {"untitled", "", "Moths fly at night. Bats too.", "Moths fly at night..md"},
      {"empty", "", "", "New draft.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string uid = Store::newUid();
    addDraft(uid, c.title, c.plain);
    page_->answers["markdownFor"] = {{"text", "# Moths\n"}, {"title", c.title}};
    auto file = fileFor(uid);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->filename(), c.file);
    EXPECT_EQ(read(*file), "# Moths\n");
    EXPECT_EQ(file->parent_path().parent_path(), home_.root() / "run" / "tavrin-drag");
    // Calls pile up over the cases, so the last one is the one made for this draft.
    EXPECT_EQ(page_->argsOf("markdownFor").back()["record"]["uid"], uid);
  }
}

TEST_F(DuplicateTest, TwoDragsOfOneDraftWriteTwoFiles) {
  const std::string uid = Store::newUid();
  addDraft(uid, "Moths", "text");
  page_->answers["markdownFor"] = {{"text", "# Moths\n"}, {"title", "Moths"}};
  // The first drag is over before the second begins. Both files are called "Moths.md": numbers are
  // added only among files dragged together, and here separate folders keep them apart.
  auto first = fileFor(uid), second = fileFor(uid);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(first->filename(), second->filename());

  // Neither file was released, and still both folders go.
  model_->library.dragFiles.removeAll();
  EXPECT_FALSE(fs::exists(first->parent_path()));
  EXPECT_FALSE(fs::exists(second->parent_path()));
}

TEST_F(DuplicateTest, DraftsDraggedTogetherBecomeOneFileEachWithoutSharedNames) {
  const std::string a = Store::newUid(), b = Store::newUid(), c = Store::newUid(),
                    gone = Store::newUid();
  addDraft(a, "Moths", "text");
  addDraft(b, "Moths", "text");
  addDraft(c, "Bats", "text");
  page_->answers["markdownFor"] = {{"text", "# Night\n"}, {"title", "Moths"}};
  std::vector<fs::path> files;
  bool over = false;
  [](Task<std::vector<fs::path>> task, std::vector<fs::path>& out, bool& done) -> Task<void> {
    out = co_await task;
    done = true;
  }(model_->library.markdownFiles({a, gone, b, c}), files, over)
                                                                                      .detach();
  testing::runUntil([&] { return over; });
  ASSERT_TRUE(over);
  // The page gives every stored draft the title "Moths": the names still differ, and the
  // draft that is not stored gives no file.
  ASSERT_EQ(files.size(), 3u);
  // Numbers follow the order of the request and skip the missing draft: a gets the plain name, b
  // gets 2 and c gets 3. The third is stored as "Bats", so the title in the page's reply wins over
  // the stored one.
  EXPECT_EQ(files[0].filename(), "Moths.md");
  EXPECT_EQ(files[1].filename(), "Moths 2.md");
  EXPECT_EQ(files[2].filename(), "Moths 3.md");
  for (const auto& file : files) EXPECT_EQ(read(file), "# Night\n");
  // Four drafts were asked for but the page was called three times: the missing one is dropped
  // before the page hears of it.
  EXPECT_EQ(page_->argsOf("markdownFor").size(), 3u);
}

TEST_F(DuplicateTest, NoFileWithoutAStoredDraftOrAMarkdownReply) {
  const std::string uid = Store::newUid();
  EXPECT_FALSE(fileFor(uid)) << "not stored";
  // The store is looked at first, so the page is not asked about a draft that does not exist.
  EXPECT_TRUE(page_->argsOf("markdownFor").empty());

  addDraft(uid, "Moths", "text");
  // None of these replies holds a "text" that is a string: nothing at all, a bare string, a title
  // alone, and a number where the text belongs.
  for (const Json& reply : {Json(nullptr), Json("# Moths"), Json{{"title", "Moths"}},
                            Json{{"text", 12}, {"title", "Moths"}}}) {
    page_->answers["markdownFor"] = reply;
    EXPECT_FALSE(fileFor(uid)) << reply;
  }
  const fs::path root = home_.root() / "run" / "tavrin-drag";
  // The folder may never have been made. If it was, a refused reply must not leave even an empty
  // subfolder in it.
  EXPECT_TRUE(!fs::exists(root) || fs::is_empty(root));
}

// Waits until the page has been asked expression count times.
void waitForCall(testing::FakePage& page, const std::string& expression, size_t count = 1) {
  // The count is of all calls recorded so far, so a caller that has already seen some must add
  // them. Running out of time is not reported here; the caller's own checks have to notice it.
  testing::runUntil([&] { return page.argsOf(expression).size() >= count; }, 2);
}

TEST_F(DuplicateTest, ADuplicateIsACopyOfTheContentOnlyAndOpens) {
  struct Case {
    const char* name;
    Json reply;
    std::string title;  // of the copy
  };
  // The first reply gives a word count with a fraction, which must not stop the copy. The second
  // has content only, and its copy stays untitled instead of being called a copy of nothing.
  const Case cases[] = {
      {"titled",
       {{"json", R"({"type":"doc","n":1})"},
        {"title", "Moths"},
        {"plain", "Moths fly.\n\nAt night."},
        {"words", 4.7},
        {"lang", "en"}},
       "Copy of Moths"},
      {"untitled", {{"json", R"({"type":"doc","n":2})"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string original = Store::newUid();
    addDraft(original, "Moths", "Moths fly.");
    model_->store->setMeta(original, "pinned", true, model_->clock());
    model_->store->setFolder(original, "aaaaaaaaaaa3", model_->clock());
    // The pin and the folder were written past the model, so the list is read again before the
    // draft is opened.
    model_->library.reloadList();
    model_->navigation.open(original);
    // Opening the draft also talks to the page. Clearing here makes the first call left the first
    // one that duplicate() makes.
    page_->calls.clear();
    page_->answers["duplicate"] = c.reply;

    model_->library.duplicate();
    // The copy is made asynchronously, and the open draft changing is the sign that it is done.
    testing::runUntil([&] { return model_->navigation.currentUid() != original; }, 2);
    const std::string copy = model_->navigation.currentUid();
    ASSERT_NE(copy, original);
    auto row = model_->store->rowFor(copy);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, c.title);
    // The original is pinned and filed in a folder, so these two checks show that its place in the
    // list is not copied.
    EXPECT_FALSE(row->pinned);
    EXPECT_FALSE(row->folder);
    auto record = model_->store->record(copy);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->json, c.reply["json"].get<std::string>());
    EXPECT_EQ(model_->notice(), "Draft duplicated");
    EXPECT_EQ(page_->calls.front().name, "flush") << "edits stored first";
  }
}

TEST_F(DuplicateTest, NothingIsDuplicatedOutsideAStoredOpenDraft) {
  // A usable reply is ready, so a request that slipped through would produce a copy and raise the
  // count at the end.
  page_->answers["duplicate"] = {{"json", "{}"}, {"title", "x"}};
  // A new draft never saved has no row to copy.
  model_->library.duplicate();
  // Another page is shown.
  const std::string uid = Store::newUid();
  addDraft(uid, "Moths", "text");
  model_->navigation.open(uid);
  // The stored draft stays open under each of these routes, so only the route can be what stops
  // the copy.
  for (Route route : {Route::templates, Route::log, Route::drafts}) {
    model_->navigation.route = route;
    model_->library.duplicate();
  }
  // Nothing is expected to happen, so there is no condition to wait for; the loop just runs long
  // enough for a wrongly started copy to show.
  testing::ModelWithPage::runFor(50);
  EXPECT_TRUE(page_->argsOf("duplicate").empty());
  EXPECT_EQ(model_->library.docs().size(), 1u);
}

TEST_F(DuplicateTest, APageReplyWithoutContentMakesNoCopy) {
  const std::string uid = Store::newUid();
  addDraft(uid, "Moths", "text");
  model_->navigation.open(uid);
  for (const Json& reply : {Json(nullptr), Json{{"title", "Moths"}}, Json{{"json", 5}}}) {
    page_->answers["duplicate"] = reply;
    // Calls are not cleared between rounds. Waiting for one more than before keeps an earlier
    // round's call from ending the wait too soon.
    const size_t asked = page_->argsOf("duplicate").size();
    model_->library.duplicate();
    waitForCall(*page_, "duplicate", asked + 1);
    // The call is recorded before its reply is dealt with, so the loop runs on before the checks
    // that nothing changed.
    testing::ModelWithPage::runFor(20);
    EXPECT_EQ(model_->store->list().size(), 1u) << reply;
    EXPECT_EQ(model_->navigation.currentUid(), uid);
    EXPECT_FALSE(model_->notice());
  }
}

TEST_F(DuplicateTest, ATemplateNeedsAnAccount) {
  model_->library.start(Starter{.slug = "essay"});
  EXPECT_EQ(model_->notice(), t("mac.templates.signin"));
  testing::ModelWithPage::runFor(20);
  // Not even a flush is sent: the account is checked before the page is touched.
  EXPECT_TRUE(page_->calls.empty());
}

TEST_F(DuplicateTest, ATemplateFillsTheUnsavedDraftOrANewOne) {
  signIn("tok");
  const Starter essay{.slug = "essay", .fields = {{"topic", "text", true}}, .opts = {"tone"}};

  // The open draft was never saved: the template fills it in place.
  const std::string unsaved = model_->navigation.currentUid();
  model_->library.start(essay);
  // The starter call is the last of the sequence, so once it is there the calls before it can be
  // checked too.
  waitForCall(*page_, "starter");
  EXPECT_EQ(model_->navigation.currentUid(), unsaved);
  EXPECT_EQ(Defaults::getString("lastUid"), unsaved);
  std::vector<std::string> order;
  for (const auto& call : page_->calls) order.push_back(call.name);
  // The order matters: edits are flushed before the load replaces what the page shows, and the
  // template is filled in only once the blank draft is loaded.
  EXPECT_EQ(order, (std::vector<std::string>{"flush", "load", "focus", "starter"}));
  EXPECT_EQ(page_->argsOf("load").back()["record"], PageSession::blank(unsaved));
  EXPECT_EQ(page_->argsOf("starter").back()["definition"], essay.definition());

  // A stored draft is open, on another page: a new draft takes the template.
  const std::string stored = Store::newUid();
  addDraft(stored, "Moths", "text");
  model_->navigation.open(stored);
  model_->navigation.route = Route::templates;
  // Together with the route above, this leaves state from the old draft that starting a template
  // has to clear.
  model_->session.here = {"someone"};
  model_->library.start(essay);
  // Two, because the call from the first half of the test still counts.
  waitForCall(*page_, "starter", 2);
  const std::string fresh = model_->navigation.currentUid();
  EXPECT_NE(fresh, stored);
  EXPECT_TRUE(Store::isUid(fresh));
  EXPECT_EQ(Defaults::getString("lastUid"), fresh);
  EXPECT_EQ(model_->navigation.route(), Route::doc);
  EXPECT_EQ(model_->navigation.liveTitle(), "");
  EXPECT_TRUE(model_->session.here().empty());
  EXPECT_EQ(page_->argsOf("load").back()["record"], PageSession::blank(fresh));
}

TEST_F(DuplicateTest, DragStartsAreCounted) {
  model_->library.dragStarted({SideGroup::Kind::folder, "f1"});
  model_->library.dragStarted({SideGroup::Kind::pinned, ""});
  EXPECT_TRUE(model_->library.dragging());
  // No drag ended in between, so the second start simply replaces the first as the source, while
  // the counter keeps both.
  EXPECT_EQ(model_->library.dragFrom, (SideGroup{SideGroup::Kind::pinned, ""}));
  EXPECT_EQ(model_->library.dragStarts, 2);
}

TEST_F(DuplicateTest, DragTypes) {
  // Compared with literals, so a change to either identifier fails here.
  EXPECT_EQ(Library::draftType, "com.tavrin.mac.draft");
  EXPECT_EQ(Library::folderType, "com.tavrin.mac.folder");
  // The desktop's type of Markdown files, whatever its MIME database calls it.
  const auto& markdown = Library::markdownType();
  EXPECT_TRUE(markdown == "text/markdown" || markdown == "text/x-markdown" ||
              markdown == "text/plain")
      << markdown;
}

}  // namespace
}  // namespace tvn
