// The page session: the one editor page and the traffic with it. What the page boots with,
// its fire-and-forget messages ("tvn"), its storage operations ("store") that read and write
// drafts' document state, and what the page reports of the open draft (who else has it open,
// which panel shows, reading aloud). The implementation is page_messages.cc and
// page_storage.cc; the messages and requests arrive as values (editor_page.h). Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/task.h"
#include "model/boot_script.h"
#include "model/editor_page.h"
#include "model/observed.h"
#include "model/refused_saves.h"

namespace tvn {

class AppModel;

class PageSession {
 public:
  explicit PageSession(AppModel& app) : app_(app) {}
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // The editor page; none in tests that run without one.
  std::unique_ptr<EditorPage> editor;
  // Who else has the open draft open ("web", "mac").
  Observed<std::vector<std::string>> here;
  Observed<std::optional<std::string>> panelOpen;
  Observed<bool> reading{false};
  // The page calls the editor page announced it serves ("pencil", "panel.outline", "aloud"...);
  // none until it does, and then every call counts as served.
  Observed<std::optional<std::set<std::string>>> pageTakes;

  // The record of a draft that is not stored yet.
  static Json blank(const std::string& uid);

  // What the editor page boots with: the preferences, sign-in, the stored texts the page
  // keeps across launches, translations and the given first draft and resume state.
  BootInputs bootInputs(const Json& first, const std::optional<Json>& place) const;
  // The same for the current draft, without resume state: a page booting again after its
  // process ended must not jump to a stale place.
  BootInputs currentBoot() const;
  // The one-shot resume state handed to the editor at start-up (for tests).
  const std::optional<Json>& startPlace() const { return startPlace_; }

  // The page's fire-and-forget messages on "tvn".
  void handle(const PageMessage& message);
  // The page's storage channel: performs one operation and returns its reply (none = null).
  std::optional<Json> handleStore(const StoreRequest& request);
  // The ways the page reaches this session, for the page when it is made.
  PageLinks links();

  // Saves the store refused, offered to it again until it takes them.
  RefusedSaves& refusedSaves() { return refusedSaves_; }

  // When the page last said something on either channel, on GLib's monotonic clock (µs);
  // 0 before it ever did.
  std::int64_t lastHeard() const { return lastHeard_; }

  // Pictures the editor for the next launch, when the draft is shown and not in focus mode.
  Task<void> takeSnapshot();

 private:
  friend class AppModel;  // start-up takes the resume state

  bool saveFromPage(const op::Save& save);
  void pageLoaded();
  Task<void> keepGoneDraft(std::string uid);

  AppModel& app_;
  std::optional<Json> startPlace_;
  std::int64_t lastHeard_ = 0;
  RefusedSaves refusedSaves_{app_, [this](const op::Save& save) { return saveFromPage(save); }};
};

}  // namespace tvn
