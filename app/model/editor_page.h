// What the model needs of the editor page: its readiness, the page calls it awaits or fires,
// and the callbacks through which the page talks back. The real web view host implements it;
// model tests use a fake, so the model runs without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/task.h"

namespace tvn {

using Json = nlohmann::json;

class EditorPage {
 public:
  virtual ~EditorPage() = default;

  // True once the page has posted "ready"; false again after its process ended.
  virtual bool isReady() const = 0;

  // Evaluates one expression on window.tvnMac with named arguments. Null, undefined and
  // every failure yield nothing.
  virtual Task<std::optional<Json>> call(std::string expression, Json args) = 0;

  // Awaited wrappers.
  virtual Task<std::optional<Json>> flush() = 0;
  virtual Task<void> setAccount(bool on) = 0;
  virtual Task<void> syncDocs(std::vector<std::string> uids) = 0;
  virtual Task<std::optional<Json>> exportAs(std::string format) = 0;

  // Fire-and-forget wrappers: each starts the call and returns at once.
  virtual void focus() = 0;
  virtual void load(const Json& record) = 0;
  virtual void setPrefs(const Json& prefsForWeb) = 0;
  virtual void setQuota(const Json& quota) = 0;
  virtual void setFocus(bool on, double width) = 0;

  // Replays the key presses held while the page was loading.
  virtual void releaseKeys() = 0;

  // Callbacks the model installs: messages on "tvn", storage requests on "store" (answered
  // synchronously; nothing answers null) and the bearer token for proxied requests.
  std::function<void(const std::string& type, const Json& body)> onMessage;
  std::function<std::optional<Json>(const std::string& op, const Json& body)> onStore;
  std::function<std::optional<std::string>()> token;
};

}  // namespace tvn
