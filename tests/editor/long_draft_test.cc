// A long draft in the application's own editor page: what the page saves and the live counts
// it reports, counted block by block as the draft changes, are the same as cleaning and
// analysing the whole draft at that moment gives, after typing, deleting a paragraph, pasting
// several paragraphs and undoing; and the placeholders still show on an empty title and body.
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <string>
#include <variant>
#include <vector>

#include "../gui/fake_keyboard.h"
#include "../gui/gui_support.h"
#include "model/prefs.h"

namespace tvn {
namespace {

constexpr const char* kUid = "mnpqrstuvw23";

// A draft of some 600 blocks of every kind the page keeps, with inline marks, a list, a code
// block and a Japanese line.
std::string longDraftHtml() {
  std::string html = "<p>The long draft</p>";
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    if (i % 97 == 5) html += "<h2>Part " + n + "</h2>";
    else if (i % 89 == 7) html += "<ul><li>item " + n + "</li><li>and another</li></ul>";
    else if (i % 83 == 11) html += "<pre>code line " + n + "\nsecond line</pre>";
    else if (i % 79 == 13) html += "<p>日本語の文です。漢字とかな " + n + "</p>";
    else
      html += "<p>Paragraph " + n + " holds <strong>bold</strong> and <em>soft</em> words, " +
              "a <a href=\"https://example.com/" + n + "\">link</a>, and a sentence that ends. " +
              "Then a second one follows it with more of the same kind of words.</p>";
  }
  return html;
}

Json recordOf(const std::string& html) {
  const std::string state = Json{{"type", "doc"}, {"html", html}}.dump();
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(state.data()), state.size());
  Json record{{"uid", kUid},       {"title", ""},     {"y_state", b64}, {"y_seq", 0},
              {"snap_seq", 0},     {"json", nullptr}, {"on_server", false},
              {"remote_seq", 0}};
  g_free(b64);
  return record;
}

// What cleaning and analysing the whole editor gives now, in the page itself.
constexpr const char* kWhole = R"js((() => {
  const root = tvnContent.clean(document.getElementById('editor'));
  const a = tvnContent.analyse(root);
  return { html: root.innerHTML, title: a.title, plain: a.plain, words: a.words, chars: a.chars,
           minutes: a.minutes, hint: a.hint, lang: a.lang };
})())js";

struct LongDraft : ::testing::Test {
  test::FakeKeyboard keyboard;
  std::unique_ptr<test::ShownEditor> editor;
  std::vector<op::Save> saves;

  void open(const std::string& html) {
    auto setup = test::fixtureSetup();
    setup.editorRoot.clear();  // the application's own editor page
    setup.boot.first = recordOf(html);
    editor = std::make_unique<test::ShownEditor>(setup);
    editor->onStore = [this, html](const StoreRequest& request) -> std::optional<Json> {
      if (std::holds_alternative<op::Get>(request)) return recordOf(html);
      if (auto* save = std::get_if<op::Save>(&request)) {
        saves.push_back(*save);
        return Json(true);
      }
      return std::nullopt;
    };
    ASSERT_TRUE(test::runUntil([&] {
      for (const auto& m : editor->messages)
        if (std::holds_alternative<msg::Loaded>(m)) return true;
      return false;
    }));
    editor->host->releaseKeys();  // as the model does on "loaded"
    ASSERT_TRUE(keyboard.focus(editor->window));
    editor->host->focus();
    ASSERT_TRUE(test::runUntil([&] {
      return editor->eval("document.activeElement === document.getElementById('editor')") ==
             Json(true);
    }));
  }

  // The newest live counts the page has reported.
  std::optional<msg::Stats> lastStats() const {
    for (auto m = editor->messages.rbegin(); m != editor->messages.rend(); ++m)
      if (const auto* stats = std::get_if<msg::Stats>(&*m)) return *stats;
    return std::nullopt;
  }

  // Saves now and checks the save and the live counts against the whole draft's analysis.
  void expectSameAsWhole(const std::string& step) {
    SCOPED_TRACE(step);
    const auto whole = editor->eval(kWhole);
    ASSERT_TRUE(whole.has_value());
    const msg::Stats counted{(*whole)["title"].get<std::string>(),
                             (*whole)["hint"].get<std::string>(), (*whole)["words"].get<int64_t>(),
                             0, (*whole)["chars"].get<int64_t>(), (*whole)["minutes"].get<int64_t>(),
                             std::string(kUid)};
    // The counts follow the edit after a short pause.
    EXPECT_TRUE(test::runUntil([&] { return lastStats() == counted; }))
        << "words " << (lastStats() ? lastStats()->words : -1) << " against " << counted.words
        << ", chars " << (lastStats() ? lastStats()->chars : -1) << " against " << counted.chars
        << ", hint '" << (lastStats() ? lastStats()->hint : "") << "' against '" << counted.hint
        << "'";
    // A flush waits for the save under way, or saves what is left: the newest save then holds
    // the draft as it is.
    test::wait(editor->host->flush());
    ASSERT_FALSE(saves.empty()) << "the edit was saved";
    const op::Save& save = saves.back();
    EXPECT_EQ(save.uid, kUid);
    EXPECT_EQ(save.title, (*whole)["title"].get<std::string>());
    EXPECT_EQ(save.plain, (*whole)["plain"].get<std::string>());
    EXPECT_EQ(save.words, (*whole)["words"].get<int64_t>());
    EXPECT_EQ(save.lang, (*whole)["lang"].is_string()
                             ? std::optional((*whole)["lang"].get<std::string>())
                             : std::nullopt);
    ASSERT_TRUE(save.state.value.has_value());
    const std::string state(save.state.value->begin(), save.state.value->end());
    EXPECT_EQ(Json::parse(state, nullptr, false), (Json{{"type", "doc"}, {"html", (*whole)["html"]}}));
    // The placeholders stay away from a draft with a title and a body.
    EXPECT_EQ(editor->eval("document.querySelectorAll('#editor .ph, #editor [data-ph]').length"),
              Json(0));
  }

  // Puts the caret (or a selection of the whole block) in the n-th block, as a click would.
  void caretInBlock(int n, const char* how) {
    editor->eval(std::string(R"js((() => {
      const b = document.getElementById('editor').children[n];
      const r = document.createRange();
      r.selectNodeContents(b);
      if (how === 'end') r.collapse(false);
      const s = window.getSelection();
      s.removeAllRanges();
      s.addRange(r);
      return true;
    })())js"),
                 Json{{"n", n}, {"how", how}});
  }

  // Sets the clipboard as a copy from another program would, and pastes with Ctrl+V.
  void paste(const std::string& html, const std::string& text) {
    GBytes* h = g_bytes_new(html.data(), html.size());
    GBytes* t = g_bytes_new(text.data(), text.size());
    GdkContentProvider* parts[] = {gdk_content_provider_new_for_bytes("text/html", h),
                                   gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", t)};
    GdkContentProvider* both = gdk_content_provider_new_union(parts, 2);
    gdk_clipboard_set_content(gdk_display_get_clipboard(gdk_display_get_default()), both);
    g_object_unref(both);
    g_bytes_unref(h);
    g_bytes_unref(t);
    keyboard.chord("v", {"Control_L"});
  }

  std::string lastText() {
    return editor->eval("document.getElementById('editor').lastElementChild.textContent")
        .value_or(Json("")).get<std::string>();
  }

  int blocks() { return editor->eval("document.getElementById('editor').children.length").value_or(0); }
};

TEST_F(LongDraft, SavesAndCountsAsTheWholeDraftAfterEachKindOfEdit) {
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  const std::string html = longDraftHtml();
  ASSERT_NO_FATAL_FAILURE(open(html));
  const int count = blocks();
  ASSERT_GT(count, 500);

  // The counts of the draft as it opened.
  ASSERT_TRUE(test::runUntil([&] { return lastStats().has_value(); }));
  const auto opened = editor->eval(kWhole);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(lastStats()->words, (*opened)["words"].get<int64_t>());
  EXPECT_EQ(lastStats()->title, "The long draft");

  // Typing at the end, a new paragraph included.
  keyboard.type(" and then more");
  keyboard.tap("Return");
  keyboard.type("a new line");
  ASSERT_TRUE(test::runUntil([&] { return lastText() == "a new line"; }));
  expectSameAsWhole("typed at the end");

  // A paragraph selected whole and deleted.
  caretInBlock(40, "all");
  keyboard.tap("BackSpace");
  keyboard.tap("BackSpace");
  ASSERT_TRUE(test::runUntil([&] { return blocks() == count; }));
  expectSameAsWhole("deleted a paragraph");

  // Several paragraphs pasted in the middle.
  caretInBlock(100, "end");
  paste("<p>Pasted one with words</p><p>Pasted <b>two</b></p><h2>Pasted head</h2><div>a div</div>",
        "Pasted one with words\nPasted two\nPasted head\na div");
  ASSERT_TRUE(test::runUntil([&] {
    return editor->eval("document.getElementById('editor').textContent.includes('a div')") == Json(true);
  }));
  expectSameAsWhole("pasted paragraphs");

  // Undone, twice: the paste, then what came before it.
  for (const char* step : {"undid once", "undid twice"}) {
    const auto before = editor->eval(kWhole);
    // The engine's own undo, as its Edit menu item runs it.
    editor->eval("document.execCommand('undo')");
    ASSERT_TRUE(test::runUntil([&] { return editor->eval(kWhole) != before; })) << step;
    expectSameAsWhole(step);
  }

  // The title typed over: the first line's new text is the title.
  caretInBlock(0, "end");
  keyboard.type(" retold");
  ASSERT_TRUE(test::runUntil([&] { return lastStats() && lastStats()->title == "The long draft retold"; }));
  expectSameAsWhole("changed the title");
}

TEST_F(LongDraft, TheFocusMarkStaysOnTheCaretsBlockAlone) {
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  ASSERT_NO_FATAL_FAILURE(open(longDraftHtml()));
  Prefs prefs;
  prefs.focusParagraph = true;
  editor->host->setPrefs(prefs);
  caretInBlock(50, "end");
  // A split copies the block it splits, its marks included; only the caret's keeps the mark.
  keyboard.tap("Return");
  keyboard.type("split");
  const char* marks = R"js((() => {
    const ed = document.getElementById('editor');
    const marked = Array.from(ed.querySelectorAll('.current'));
    const s = window.getSelection();
    return marked.length === 1 && marked[0].contains(s.anchorNode) ? marked[0].textContent : null;
  })())js";
  EXPECT_TRUE(test::runUntil([&] { return editor->eval(marks) == Json("split"); }))
      << editor->eval(marks).value_or(Json("none")).dump();
}

TEST_F(LongDraft, PlaceholdersShowOnAnEmptyTitleAndBody) {
  if (!keyboard.usable()) GTEST_SKIP() << "needs X11 with the XTest library";
  ASSERT_NO_FATAL_FAILURE(open(""));
  const char* shown = R"js(Array.from(document.getElementById('editor').children)
      .map((b) => (b.classList.contains('ph') ? b.getAttribute('data-ph') : '')))js";
  EXPECT_EQ(editor->eval(shown), Json::array({"Title"}));
  keyboard.type("t");
  EXPECT_TRUE(test::runUntil([&] { return editor->eval(shown) == Json::array({""}); }));
  keyboard.tap("Return");
  EXPECT_TRUE(test::runUntil([&] { return editor->eval(shown) == Json::array({"", "Start writing…"}); }))
      << editor->eval(shown).value_or(Json()).dump();
  keyboard.type("x");
  EXPECT_TRUE(test::runUntil([&] { return editor->eval(shown) == Json::array({"", ""}); }));
  keyboard.tap("BackSpace");
  EXPECT_TRUE(test::runUntil([&] { return editor->eval(shown) == Json::array({"", "Start writing…"}); }));
  keyboard.tap("BackSpace");
  keyboard.tap("BackSpace");
  EXPECT_TRUE(test::runUntil([&] { return editor->eval(shown) == Json::array({"Title"}); }))
      << editor->eval(shown).value_or(Json()).dump();
}

}  // namespace
}  // namespace tvn
