/*
 * Drives the host of the editor page from both sides. Outgoing calls run script in the page with
 * named arguments and wait for the result; incoming traffic comes over two channels, one for
 * messages that get no answer and one for store requests that are answered. Most tests wait for
 * the page's ready message before calling into it. The last test ends the page's process and
 * checks that the host starts the page again from fresh state.
 */
#include "editor/editor_host.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/diag.h"
#include "../gui/gui_support.h"

namespace tvn {
namespace {

using test::ShownEditor;

// Collects diagnostic lines for as long as it lives, then puts the former sink back. The sink
// holds a pointer to this object, so it must not be copied or moved while in use.
struct DiagCapture {
  DiagCapture() {
    previous = setDiagSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~DiagCapture() { setDiagSink(std::move(previous)); }
  bool has(const std::string& part) const {
    for (const auto& line : lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
  DiagSink previous;
};

TEST(EditorHost, BootObjectIsThereBeforeAnyPageScript) {
  auto setup = test::fixtureSetup();
  setup.boot.locale = "zh";
  setup.boot.signedIn = true;
  // Given as JSON text, but the page finds an object it can look keys up in.
  setup.boot.translations = R"({"editor.new": "新稿"})";
  ShownEditor editor(setup);
  ASSERT_TRUE(editor.waitReady());
  EXPECT_EQ(editor.eval("window.bootBeforeScripts"), Json(true));
  auto boot = editor.eval("window.__tvnInline['tvn-boot']");
  ASSERT_TRUE(boot);
  // The page gets a full language tag: "zh" arrives as "zh-CN".
  EXPECT_EQ((*boot)["lang"], "zh-CN");
  EXPECT_EQ((*boot)["mac_doc"], setup.boot.first);
  EXPECT_EQ((*boot)["mac_signed_in"], true);
  EXPECT_EQ(editor.eval("window.__tvnInline['tvn-i18n']['editor.new']"), Json("新稿"));
}

TEST(EditorHost, ReadyIsHandedOnAndMarksThePageReady) {
  ShownEditor editor(test::fixtureSetup());
  EXPECT_FALSE(editor.host->isReady());
  ASSERT_TRUE(editor.waitReady());
  EXPECT_TRUE(editor.host->isReady());
  // The host uses the ready message to mark itself ready and still passes it on, exactly once.
  ASSERT_EQ(editor.messages.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<msg::Ready>(editor.messages[0]));
}

TEST(EditorHost, PageCallsPassArgumentsAndAwaitResults) {
  ShownEditor editor(test::fixtureSetup());
  ASSERT_TRUE(editor.waitReady());
  Json value = {{"list", {1, true, nullptr, "text"}}, {"n", 1.5}, {"nested", {{"a", "b"}}}};
  EXPECT_EQ(editor.eval("window.tvnMac.echo(x)", {{"x", value}}), value);
  EXPECT_EQ(editor.eval("window.tvnMac.later(x)", {{"x", "after"}}), Json("after"));
  // Each argument becomes a variable of its name in the script; "&&" yields its last operand, so
  // 640 shows that both arrived.
  EXPECT_EQ(editor.eval("window.tvnMac.echo(on) && w", {{"on", true}, {"w", 640}}), Json(640));
  EXPECT_EQ(editor.eval("window.tvnMac.nothing()"), std::nullopt);
  // A null result gives nullopt, just as a failed call does, so a caller cannot tell the two apart
  // from the value.
  EXPECT_EQ(editor.eval("window.tvnMac.echo(null)"), std::nullopt);
}

TEST(EditorHost, FailedPageCallsAreLoggedAndYieldNothing) {
  ShownEditor editor(test::fixtureSetup());
  ASSERT_TRUE(editor.waitReady());
  DiagCapture log;
  EXPECT_EQ(editor.eval("window.tvnMac.refuse()"), std::nullopt);
  EXPECT_TRUE(log.has("[tvn] page call failed: window.tvnMac.refuse() — ")) << log.lines.size();
  EXPECT_TRUE(log.has("refused"));
  EXPECT_EQ(editor.eval("window.tvnMac.missing()"), std::nullopt);
  EXPECT_TRUE(log.has("page call failed: window.tvnMac.missing()"));
  // An argument's name has to work as a JavaScript variable name. This one cannot, so the call
  // fails although the script text is fine.
  EXPECT_EQ(editor.eval("x", {{"not a name", 1}}), std::nullopt);
  EXPECT_TRUE(log.has("page call failed: x — "));
}

TEST(EditorHost, WrappersCallTheirPageFunctions) {
  ShownEditor editor(test::fixtureSetup());
  ASSERT_TRUE(editor.waitReady());
  auto& host = *editor.host;
  test::wait(host.flush());
  EXPECT_EQ(editor.eval("window.flushed"), Json(true));
  EXPECT_EQ(test::wait(host.exportAs("md")), (PageExport{.text = "as md"}));
  EXPECT_EQ(test::wait(host.exportAs("list")), std::nullopt);  // not a dictionary
  test::wait(host.setAccount(true));
  EXPECT_EQ(editor.eval("window.account"), Json(true));
  test::wait(host.syncDocs({"a", "b"}));
  // An array of two texts: the JSON library builds an object only when each element is itself a
  // pair that starts with a text.
  EXPECT_EQ(editor.eval("window.synced"), (Json{"a", "b"}));
  host.setFocus(true, 720);  // returns at once; the call lands later
  // setFocus gives nothing to wait on, so the page is asked until the change shows.
  EXPECT_TRUE(test::runUntil([&] { return editor.eval("window.focusMode") == Json{true, 720}; }));
}

TEST(EditorHost, TvnChannelDispatch) {
  ShownEditor editor(test::fixtureSetup());
  ASSERT_TRUE(editor.waitReady());
  // Starts once the page is ready, so that lines logged during the boot do not upset the exact
  // count at the end.
  DiagCapture log;
  auto post = [&](Json message) {
    editor.eval("window.webkit.messageHandlers.tvn.postMessage(m)", {{"m", message}});
  };
  post({{"type", "log"}, {"message", "hello"}});
  post({{"type", "log"}});
  post({{"kind", "typing"}});
  post({{"type", 7}});
  post("typing");
  // The last of six posts. Once it is through, the ones posted before it have been handled, so the
  // count of log lines is final. The extra "words" field is ignored.
  post({{"type", "typing"}, {"words", 3}});
  ASSERT_TRUE(test::runUntil([&] { return editor.messages.size() == 2; }));
  EXPECT_EQ(editor.messages[1], PageMessage(msg::Typing{}));
  EXPECT_TRUE(log.has("[tvn] page: hello"));
  // A log message without text is not dropped; it leaves a line with nothing after the prefix,
  // hence the search for the exact line.
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "[tvn] page: "), log.lines.end());
  EXPECT_EQ(log.lines.size(), 2u);  // malformed messages are dropped silently
}

TEST(EditorHost, StoreChannelAnswersSynchronouslyAndNullWhenNothing) {
  ShownEditor editor(test::fixtureSetup());
  std::vector<StoreRequest> asked;
  // Set before the page is ready, so a store request made while it starts would be counted in
  // asked as well.
  editor.onStore = [&](const StoreRequest& request) -> std::optional<Json> {
    asked.push_back(request);
    if (std::holds_alternative<op::Get>(request)) return Json{{"json", "state"}, {"seq", 4}};
    return std::nullopt;
  };
  ASSERT_TRUE(editor.waitReady());
  auto ask = [&](Json request) { return editor.eval("window.store(r)", {{"r", request}}); };
  EXPECT_EQ(ask({{"op", "get"}, {"uid", "abcdefghijkm"}}), (Json{{"json", "state"}, {"seq", 4}}));
  EXPECT_EQ(ask({{"op", "unknown"}}), std::nullopt);
  EXPECT_EQ(ask({{"uid", "no op"}}), std::nullopt);
  EXPECT_EQ(ask({{"op", 3}}), std::nullopt);
  EXPECT_EQ(ask({{"op", "get"}, {"uid", "../../etc/x"}}), std::nullopt);  // not a uid
  ASSERT_EQ(asked.size(), 1u);  // only the well-formed request reaches the model
  EXPECT_EQ(asked[0], StoreRequest(op::Get{"abcdefghijkm"}));
}

// The page's requests are read from the engine's values as their JSON text would read: what
// has no JSON form is left out, numbers keep their kind, text keeps every character, and a
// text that JSON cannot carry (half a surrogate pair) refuses the request.
TEST(EditorHost, StoreRequestsReadAsTheirJsonText) {
  ShownEditor editor(test::fixtureSetup());
  std::vector<StoreRequest> asked;
  editor.onStore = [&](const StoreRequest& request) -> std::optional<Json> {
    asked.push_back(request);
    return Json(true);
  };
  ASSERT_TRUE(editor.waitReady());
  // The doubled backslashes leave the escapes for JavaScript, which makes the NUL and the newline;
  // the title's characters are already in the C++ string.
  EXPECT_EQ(editor.eval("window.store({op: 'save', uid: 'abcdefghijkm', state: 'e30=',"
                        " title: 'T\u00eetle \u6f22 \U0001F600', plain: 'a\\u0000b\\n',"
                        " y_seq: 7, snap_seq: 2.9, words: -0, lang: undefined,"
                        " list: [1, undefined, 'x'], when: new Date(0)})"),
            Json(true));
  EXPECT_EQ(editor.eval("window.store({op: 'save', uid: 'abcdefghijkm', state: 'e30=',"
                        " title: 'half \\ud800', plain: 'p'})"),
            std::nullopt);
  EXPECT_EQ(editor.eval("window.store({op: 'save', uid: 'abcdefghijkm', state: 'e30=',"
                        " title: 't', plain: 'p', y_seq: 1e300, words: NaN, lang: 'de'})"),
            Json(true));
  // Three requests were sent; the one with half a surrogate pair never reached this handler.
  ASSERT_EQ(asked.size(), 2u);
  const auto* first = std::get_if<op::Save>(&asked[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->uid, "abcdefghijkm");
  EXPECT_TRUE(first->state.present);
  // "e30=" is base64 for the two bytes "{}".
  EXPECT_EQ(first->state.value, std::optional(Bytes{'{', '}'}));
  EXPECT_EQ(first->title, "T\u00eetle \u6f22 \U0001F600");
  // The length is given because a plain literal would end at the NUL: a, NUL, b, newline.
  EXPECT_EQ(first->plain, std::string("a\0b\n", 4));
  EXPECT_EQ(first->ySeq, 7);
  // The fraction is cut off, not rounded: 2.9 gives 2.
  EXPECT_EQ(first->snapSeq, 2);
  EXPECT_EQ(first->words, 0);
  EXPECT_EQ(first->lang, std::nullopt);
  const auto* second = std::get_if<op::Save>(&asked[1]);
  ASSERT_TRUE(second);
  // 1e300 does not fit 64 bits and is held at the largest value. NaN has no JSON number form, so
  // words below comes out as 0.
  EXPECT_EQ(second->ySeq, INT64_MAX);
  EXPECT_EQ(second->words, 0);
  EXPECT_EQ(second->lang, std::optional<std::string>("de"));
}

TEST(EditorHost, NoStoreHandlerStillAnswersNull) {
  ShownEditor editor(test::fixtureSetup());
  ASSERT_TRUE(editor.waitReady());
  // The comparison runs in the page, because eval would turn a null answer into nullopt, the same
  // as a failure.
  EXPECT_EQ(editor.eval("window.store({op: 'get'}).then(v => v === null)"), Json(true));
}

}  // namespace
}  // namespace tvn

namespace tvn {
namespace {

TEST(EditorHost, AnEndedPageProcessBootsAgainFromTheCurrentState) {
  auto setup = test::fixtureSetup();
  setup.boot.place = Json{{"scroll", 10}};
  test::ShownEditor editor(setup);
  // This copy still carries the scroll place, so its absence after the restart shows that the host
  // left it out.
  auto now = setup.boot;
  now.signedIn = true;
  now.first = {{"uid", "nowOpenDraft"}};
  editor.host->bootState = [&] { return now; };
  ASSERT_TRUE(editor.waitReady());
  EXPECT_EQ(editor.eval("window.__tvnInline['tvn-boot']['mac_place']"), (Json{{"scroll", 10}}));
  // Let go here so that the check after the restart can show the host holding keys again.
  editor.host->releaseKeys();
  EXPECT_FALSE(editor.host->holdingKeys());

  webkit_web_view_terminate_web_process(editor.host->webView());
  // No wait comes before these checks: the host has to react before the terminate call returns.
  EXPECT_FALSE(editor.host->isReady());
  EXPECT_TRUE(editor.host->holdingKeys());
  ASSERT_TRUE(editor.waitReady(2));
  EXPECT_TRUE(editor.host->isReady());
  auto boot = editor.eval("window.__tvnInline['tvn-boot']").value_or(Json());
  EXPECT_EQ(boot["mac_signed_in"], true);
  EXPECT_EQ(boot["mac_doc"], now.first);
  EXPECT_TRUE(boot["mac_place"].is_null());  // the resume state was for the first launch
}

}  // namespace
}  // namespace tvn
