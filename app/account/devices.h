// The account's devices as the settings' Sync pane lists them: the reply of GET /devices read
// into rows, and the requests that list them and sign one out. Failures leave the caller's
// list as it was: nothing is shown for them. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account_info.h"
#include "base/task.h"

namespace tvn {

struct DeviceRow {
  std::optional<std::int64_t> id;  // none when the entry has no whole-number "id"
  std::string name;                // "" when absent
  std::optional<double> lastSeen;  // seconds since 1970, when "last_seen_at" reads as a date
  bool thisDevice = false;         // the signed-in account's own device
  bool operator==(const DeviceRow&) const = default;
};

// The rows of a reply, in its order; none for a reply without a "devices" array.
std::vector<DeviceRow> deviceRows(const nlohmann::json& reply,
                                  const std::optional<AccountInfo>& account);

// GET /devices with the account's token: the rows, or none when signed out or on any failure.
Task<std::optional<std::vector<DeviceRow>>> loadDevices(std::optional<AccountInfo> account);

// DELETE /devices/<id>; its answer and failure are ignored. Nothing without an id or account.
Task<void> revokeDevice(DeviceRow row, std::optional<AccountInfo> account);

}  // namespace tvn
