// Reads the release feed from the service the account talks to, for the updater. The feed is
// public: no token goes with it. Its content is judged by the updater, not here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/task.h"

namespace tvn {

// The feed's path below the service address: info.json's "updateFeed" when it is a plain
// path, else "/updates/release.json".
std::string releaseFeedPath();

// A feed is a few hundred bytes; one past this is not read further, let alone believed.
constexpr size_t kMaxReleaseFeed = 64 * 1024;

// GET of the feed, sent and read on a worker thread within 30 seconds: its body on a 200
// answer of at most kMaxReleaseFeed bytes, none on any failure (logged).
Task<std::optional<std::string>> fetchReleaseFeed(std::string server, std::string path);

}  // namespace tvn
