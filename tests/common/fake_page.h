// A stand-in for the editor page in model tests: it records every call the model makes and
// answers awaited calls with what the test put in `answers`.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/editor_page.h"

namespace tvn::testing {

class FakePage : public EditorPage {
 public:
  struct Call {
    std::string expression;
    Json args;
  };

  bool ready = false;
  std::vector<Call> calls;
  std::map<std::string, Json> answers;  // expression -> answer
  int keysReleased = 0;

  bool isReady() const override { return ready; }

  Task<std::optional<Json>> call(std::string expression, Json args) override {
    calls.push_back({expression, args});
    if (auto it = answers.find(expression); it != answers.end()) co_return it->second;
    co_return std::nullopt;
  }
  Task<std::optional<Json>> flush() override { return call("window.tvnMac.flush()", {}); }
  Task<void> setAccount(bool on) override {
    Json args{{"on", on}};  // built apart: GCC 12 trips on braced lists inside co_await
    co_await call("window.tvnMac.setAccount(on)", std::move(args));
  }
  Task<void> syncDocs(std::vector<std::string> uids) override {
    Json args{{"u", uids}};
    co_await call("window.tvnMac.syncDocs(u)", std::move(args));
  }
  Task<std::optional<Json>> exportAs(std::string format) override {
    return call("window.tvnMac.exportAs(f)", {{"f", format}});
  }
  void focus() override { call("window.tvnMac.focus()", {}).detach(); }
  void load(const Json& record) override {
    call("window.tvnMac.load(d)", {{"d", record}}).detach();
  }
  void setPrefs(const Json& p) override { call("window.tvnMac.setPrefs(p)", {{"p", p}}).detach(); }
  void setQuota(const Json& q) override { call("window.tvnMac.setQuota(q)", {{"q", q}}).detach(); }
  void setFocus(bool on, double width) override {
    call("window.tvnMac.setFocus(on, w)", {{"on", on}, {"w", width}}).detach();
  }
  void releaseKeys() override { ++keysReleased; }

  // The calls made with one expression, in order.
  std::vector<Json> argsOf(const std::string& expression) const {
    std::vector<Json> out;
    for (const auto& c : calls)
      if (c.expression == expression) out.push_back(c.args);
    return out;
  }
};

}  // namespace tvn::testing
