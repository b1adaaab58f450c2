// Software updates. The updater runs only when the application carries an update key
// ("updatePublicKey" in info.json); otherwise it stays inert and neither the menu nor the
// settings offer anything about updates. With a key it reads the release feed, believes it
// only once its signature verifies with that key, and offers the release's download page.
// It never downloads or runs anything itself. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/signal.h>

#include "base/task.h"
#include "platform/release_feed.h"

namespace tvn {

class Updater {
 public:
  // The process's updater, configured from info.json at first use.
  static Updater& shared();

  // An updater for this key and running version; without a key it offers nothing. The first
  // check is `startAfter` away (none: never by itself).
  Updater(std::string publicKey, std::string currentVersion,
          std::optional<std::chrono::milliseconds> startAfter);
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Whether updates are offered at all (an update key is configured).
  bool hasController() const { return !publicKey_.empty(); }
  // Whether the updater has started; published once, a little after launch.
  bool canCheck() const { return started_; }
  sigc::signal<void()>& canCheckChanged() { return canCheckChanged_; }

  // Whether it checks by itself after launch: the user default "update.auto", on when unset.
  bool automaticChecks() const;
  void setAutomaticChecks(bool on);

  // Set by the application. fetchFeed gives the feed reply's body, or none when it could not
  // be read. offer shows a newer release. quiet tells a user who asked that nothing was
  // offered (none: the feed could not be read).
  std::function<Task<std::optional<std::string>>()> fetchFeed;
  std::function<void(const Release&)> offer;
  std::function<void(std::optional<FeedVerdict>)> quiet;

  // Reads the feed and offers a newer signed release. Anything else offers nothing and
  // writes one log line; a check the user asked for also says so through `quiet`.
  Task<void> checkNow(bool byUser);

 private:
  void start();

  std::string publicKey_;
  std::string currentVersion_;
  bool started_ = false;
  bool checking_ = false;
  sigc::signal<void()> canCheckChanged_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tvn
