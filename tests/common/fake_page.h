// A stand-in for the editor page in model tests: it records every page function the model
// calls, by name with its arguments, and answers awaited calls with the JSON the test put in
// `answers`, read as the real host reads the page's answers. It also posts messages and
// storage requests to the model as JSON bodies, read as the real host reads them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/editor_page.h"
#include "model/page_wire.h"
#include "model/prefs.h"

namespace tvn::testing {

// `Base` is EditorPage, or an interface built on it (the views' EditorView).
template <typename Base = EditorPage>
class BasicFakePage : public Base {
 public:
  // The name of a page function, with the fixed word of the panel, tool and format calls,
  // e.g. "load", "panel(ask)", "tool(proof)", "format(h2)".
  struct Call {
    std::string name;
    Json args;  // by the method's parameter names
  };

  explicit BasicFakePage(PageLinks given) : links(std::move(given)) {}

  PageLinks links;
  bool ready = false;
  std::vector<Call> calls;
  std::map<std::string, Json> answers;  // name -> the page's answer
  // An answer made from the call itself, taken before `answers` when it gives one.
  std::function<std::optional<Json>(const Call&)> answerFor;
  int keysReleased = 0;
  bool holdFlushLog = false;  // flushLog answers only after a minute

  // The page posts a message on "tvn"; bodies the host would drop are dropped.
  void post(const Json& body) {
    auto message = wire::message(body);
    if (!message || std::holds_alternative<msg::Log>(*message) || !links.onMessage) return;
    links.onMessage(*message);
  }
  // The page sends a request on "store"; nothing stands for the null the page would get.
  std::optional<Json> store(const Json& body) {
    auto request = wire::storeRequest(body);
    if (!request || !links.onStore) return std::nullopt;
    return links.onStore(*request);
  }

  bool isReady() const override { return ready; }

  Task<void> flush() override { co_await called("flush"); }
  Task<void> flushLog() override {
    co_await called("flushLog");
    if (holdFlushLog) co_await sleepFor(std::chrono::milliseconds(60000));
  }
  Task<void> setAccount(bool on) override {
    Json args{{"on", on}};  // built apart: GCC 12 trips on braced lists inside co_await
    co_await called("setAccount", std::move(args));
  }
  Task<void> syncDocs(std::vector<std::string> uids) override {
    Json args{{"uids", uids}};
    co_await called("syncDocs", std::move(args));
  }
  Task<std::optional<PageExport>> exportAs(std::string format) override {
    Json args{{"format", format}};
    co_return wire::exportReply(co_await called("exportAs", std::move(args)));
  }
  Task<void> load(Json record) override {
    Json args{{"record", std::move(record)}};
    co_await called("load", std::move(args));
  }
  Task<std::optional<Json>> place() override {
    co_return wire::objectReply(co_await called("place"));
  }
  Task<std::optional<PageDuplicate>> duplicate() override {
    co_return wire::duplicateReply(co_await called("duplicate"));
  }
  Task<void> starter(Json definition) override {
    Json args{{"definition", std::move(definition)}};
    co_await called("starter", std::move(args));
  }
  Task<std::optional<PageMarkdown>> markdownFor(Json record) override {
    Json args{{"record", std::move(record)}};
    co_return wire::markdownReply(co_await called("markdownFor", std::move(args)));
  }
  Task<bool> tidy() override { co_return wire::trueReply(co_await called("tidy")); }

  void focus() override { fire("focus"); }
  void setPrefs(const Prefs& prefs) override { fire("setPrefs", {{"prefs", prefs.forWeb()}}); }
  void setQuota(const Json& quota) override { fire("setQuota", {{"quota", quota}}); }
  void setFocus(bool on, double width) override {
    fire("setFocus", {{"on", on}, {"width", width}});
  }
  void pencil() override { fire("pencil"); }
  void panel(PagePanel name) override { fire(labelled("panel", wire::name(name))); }
  void tool(PageTool name) override { fire(labelled("tool", wire::name(name))); }
  void format(BlockKind kind) override { fire(labelled("format", wire::name(kind))); }
  void rename() override { fire("rename"); }
  void saveVersion() override { fire("saveVersion"); }
  void releaseKeys() override { ++keysReleased; }

  // The calls made of one function, in order, by their arguments.
  std::vector<Json> argsOf(const std::string& name) const {
    std::vector<Json> out;
    for (const auto& c : calls)
      if (c.name == name) out.push_back(c.args);
    return out;
  }

 private:
  static std::string labelled(const std::string& name, std::string_view word) {
    return name + "(" + std::string(word) + ")";
  }
  Task<std::optional<Json>> called(std::string name, Json args = Json::object()) {
    calls.push_back({name, std::move(args)});
    if (answerFor)
      if (auto answer = answerFor(calls.back())) co_return answer;
    if (auto it = answers.find(name); it != answers.end()) co_return it->second;
    co_return std::nullopt;
  }
  void fire(std::string name, Json args = Json::object()) {
    called(std::move(name), std::move(args)).detach();
  }
};

using FakePage = BasicFakePage<>;

}  // namespace tvn::testing
