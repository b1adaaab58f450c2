#include "views/window/late_editor.h"

#include <gtest/gtest.h>

#include <giomm/menu.h>
#include <gtkmm/label.h>

#include "../../common/fake_page.h"
#include "../../common/temp_home.h"
#include "editor/engine_entry.h"
#include "../../gui/fake_keyboard.h"
#include "../../gui/gui_support.h"
#include "model/app_model.h"
#include "views/window/main_window.h"

namespace tvn {
namespace {

class FakeView : public testing::BasicFakePage<EditorView> {
 public:
  using BasicFakePage::BasicFakePage;

  Gtk::Widget* view() override { return &label; }
  void setPaper(const std::string& css) override { paper = css; }
  void snapshot(SnapshotDone done) override { done(std::string("png"), 3, 4); }
  void print(Gtk::Window*, const std::string& jobTitle) override { printed.push_back(jobTitle); }

  Gtk::Label label;
  std::string paper;
  std::vector<std::string> printed;
};

class FakeEngine : public WebEngine {
 public:
  std::unique_ptr<EditorView> makeEditor(EditorSetup made, PageLinks links) override {
    ++count;
    setup = made;
    auto page = std::make_unique<FakeView>(std::move(links));
    last = page.get();
    return page;
  }
  Task<std::optional<std::string>> signIn(Gtk::Window*, std::string) override {
    co_return std::nullopt;
  }

  int count = 0;
  EditorSetup setup;
  FakeView* last = nullptr;
};

BootInputs bootOf(const std::string& uid, std::optional<Json> place, bool signedIn) {
  BootInputs in;
  in.first = {{"uid", uid}, {"title", ""}};
  in.place = std::move(place);
  in.signedIn = signedIn;
  return in;
}

TEST(LateEditor, IsAPageNotReadyYetUntilStarted) {
  int messages = 0;
  LateEditor late(bootOf("abcdefghijkm", std::nullopt, false), nullptr,
                  PageLinks{[&](const PageMessage&) { ++messages; }, nullptr, nullptr}, "#fff");
  EXPECT_FALSE(late.started());
  EXPECT_FALSE(late.isReady());
  EXPECT_EQ(late.view(), nullptr);
  EXPECT_EQ(test::wait(late.exportAs("md")), std::nullopt);
  EXPECT_EQ(test::wait(late.place()), std::nullopt);
  EXPECT_EQ(test::wait(late.markdownFor(Json::object())), std::nullopt);
  EXPECT_FALSE(test::wait(late.tidy()));
  test::wait(late.flush());  // settles at once
  bool pictured = true;
  late.snapshot(
      [&](std::optional<std::string> png, double, double) { pictured = png.has_value(); });
  EXPECT_FALSE(pictured);
  late.format(BlockKind::h2);
  late.focus();
  late.print(nullptr, "Draft");
  EXPECT_EQ(messages, 0);
}

TEST(LateEditor, StartsOnceWithTheStateOfNowAndTheStartUpPlaceOfItsDraft) {
  const Json place{{"pos", 12}};
  struct Case {
    const char* name;
    std::string currentUid;
    std::optional<Json> place;  // what the page boots with
  };
  const Case cases[] = {
      {"the same draft keeps its place", "abcdefghijkm", place},
      {"another draft has none", "nopqrstuvwxy", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    auto current = [&] {
      ++asked;
      return bootOf(c.currentUid, std::nullopt, true);  // signed in since the start-up
    };
    LateEditor late(bootOf("abcdefghijkm", place, false), current, PageLinks{}, "#fff");
    int started = 0;
    late.onStarted = [&] { ++started; };
    late.setPaper("#222");

    FakeEngine engine;
    ASSERT_TRUE(late.start(engine));
    ASSERT_TRUE(late.start(engine));
    EXPECT_EQ(engine.count, 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(engine.setup.boot.first["uid"], c.currentUid);
    EXPECT_TRUE(engine.setup.boot.signedIn);
    EXPECT_EQ(engine.setup.boot.place, c.place);
    EXPECT_EQ(engine.setup.paper, "#222");
    ASSERT_TRUE(engine.setup.bootState);
    const int before = asked;
    engine.setup.bootState();  // the page's state after its process ends is the model's
    EXPECT_EQ(asked, before + 1);
    EXPECT_EQ(late.view(), &engine.last->label);
  }
}

TEST(LateEditor, OnceStartedEveryCallReachesThePage) {
  LateEditor late(bootOf("abcdefghijkm", std::nullopt, false), nullptr, PageLinks{}, "#fff");
  FakeEngine engine;
  ASSERT_TRUE(late.start(engine));
  auto& page = *engine.last;
  page.answers["exportAs"] = Json{{"text", "# Hi"}};
  page.answers["tidy"] = true;

  late.format(BlockKind::h2);
  late.panel(PagePanel::outline);
  late.setPaper("#000");
  late.print(nullptr, "Draft");
  late.releaseKeys();
  auto exported = test::wait(late.exportAs("md"));
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->text, "# Hi");
  EXPECT_TRUE(test::wait(late.tidy()));
  EXPECT_FALSE(late.isReady());
  page.ready = true;
  EXPECT_TRUE(late.isReady());

  std::vector<std::string> names;
  for (const auto& call : page.calls) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"format(h2)", "panel(outline)", "exportAs", "tidy"}));
  EXPECT_EQ(page.paper, "#000");
  EXPECT_EQ(page.printed, std::vector<std::string>{"Draft"});
  EXPECT_EQ(page.keysReleased, 1);
  bool pictured = false;
  late.snapshot([&](std::optional<std::string> png, double, double) { pictured = png == "png"; });
  EXPECT_TRUE(pictured);
}

// The window is up before the web engine: keys typed into the editor pane meanwhile are
// held, and reach the page once its web view is made and its page has loaded.
TEST(LateEditorWindow, KeysTypedBeforeTheWebViewReachThePage) {
  test::FakeKeyboard keyboard;
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  testing::TempHome home;
  LateEditor* late = nullptr;
  ModelServices services;
  services.makeEditor = [&late](const BootInputs& boot, auto current, PageLinks links) {
    auto made = std::make_unique<LateEditor>(boot, std::move(current), std::move(links), "");
    late = made.get();
    return made;
  };
  auto model = std::make_unique<AppModel>(std::move(services));
  ASSERT_NE(late, nullptr);
  auto window = std::make_unique<MainWindow>(*model, Gio::Menu::create());
  late->onStarted = [&] { window->showEditorView(*late->view()); };
  window->present();
  ASSERT_TRUE(test::runUntil([&] { return window->get_mapped(); }));
  ASSERT_TRUE(keyboard.focus(*window));
  ASSERT_TRUE(window->editorPane().has_focus()) << "the pane holds the keyboard for the page";
  keyboard.type("abc");
  ASSERT_TRUE(test::runUntil([&] { return window->heldKeys() == 3; }));

  ASSERT_TRUE(late->start(*tvn_web_engine()));
  ASSERT_TRUE(test::runUntil([&] { return model->navigation.editorShown(); }));
  const std::string uid = model->navigation.currentUid();
  std::string title;
  EXPECT_TRUE(test::runUntil([&] {
    test::wait(late->flush());
    auto row = model->store->rowFor(uid);
    title = row ? row->title : "(none)";
    return title == "abc";
  })) << "the title is "
      << title;
  EXPECT_FALSE(window->editorPane().get_focusable());

  window->hide();
  window.reset();
  model.reset();
}

}  // namespace
}  // namespace tvn
