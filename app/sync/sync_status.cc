/*
 * Keeps one table of statuses and their texts and searches it in both directions, so writing and
 * parsing cannot disagree.
 */
#include "sync/sync_status.h"

#include <array>
#include <utility>

namespace tvn {
namespace {

// A status without a row here turns into empty text, and no text parses to it.
constexpr std::array<std::pair<SyncStatus, std::string_view>, 7> kNames{{
    {SyncStatus::local, "local"},
    {SyncStatus::synced, "synced"},
    {SyncStatus::syncing, "syncing"},
    {SyncStatus::pending, "pending"},
    {SyncStatus::offline, "offline"},
    {SyncStatus::paused, "paused"},
    {SyncStatus::signedOut, "signed-out"},
}};

}  // namespace

std::string to_string(SyncStatus status) {
  for (const auto& [value, name] : kNames)
    if (value == status) return std::string(name);
  return {};
}

std::optional<SyncStatus> parseSyncStatus(std::string_view raw) {
  for (const auto& [value, name] : kNames)
    if (name == raw) return value;
  return std::nullopt;
}

}  // namespace tvn
