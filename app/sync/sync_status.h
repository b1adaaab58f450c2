// The sync state shown in the window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvn {

enum class SyncStatus { local, synced, syncing, pending, offline, paused, signedOut };

std::string to_string(SyncStatus status);
// The status of a raw value ("signed-out" for signedOut); nothing for any other text.
std::optional<SyncStatus> parseSyncStatus(std::string_view raw);

}  // namespace tvn
