/*
 * Lists the account's devices and signs one out through Account::request(), turning failures into
 * an empty result or silence instead of an exception.
 */
#include "account/devices.h"

#include "account/account.h"
#include "base/json_read.h"
#include "store/store.h"

namespace tvn {

std::vector<DeviceRow> deviceRows(const nlohmann::json& reply,
                                  const std::optional<AccountInfo>& account) {
  std::vector<DeviceRow> rows;
  // The key is checked first because [] on a const JSON object is undefined for a missing key.
  if (!reply.is_object() || !reply.contains("devices") || !reply["devices"].is_array()) return rows;
  for (const auto& entry : reply["devices"]) {
    if (!entry.is_object()) continue;
    DeviceRow row;
    if (entry.contains("id") && entry["id"].is_number_integer())
      row.id = entry["id"].get<std::int64_t>();
    row.name = json::text(entry, "name").value_or("");
    row.lastSeen = Store::date(json::text(entry, "last_seen_at"));
    // An entry without an id never matches; with account->device 7, only a row whose id is 7 is
    // marked.
    row.thisDevice = row.id && account && *row.id == account->device;
    rows.push_back(std::move(row));
  }
  return rows;
}

Task<std::optional<std::vector<DeviceRow>>> loadDevices(std::optional<AccountInfo> account) {
  if (!account) co_return std::nullopt;
  // Asked of Account, since the token in `account` is empty when it came from the stored profile.
  auto token = Account::token();
  if (!token) co_return std::nullopt;
  try {
    Json reply = co_await Account::request("GET", "/devices", std::nullopt, token,
                                           Account::ReplyLimit::devices);
    co_return deviceRows(reply, account);
  } catch (const std::exception&) {
    // Distinct from an empty vector, which means a reply without usable device entries.
    co_return std::nullopt;
  }
}

Task<void> revokeDevice(DeviceRow row, std::optional<AccountInfo> account) {
  if (!account || !row.id) co_return;
  auto token = Account::token();
  if (!token) co_return;
  try {
    co_await Account::request("DELETE", "/devices/" + std::to_string(*row.id), std::nullopt, token);
  } catch (const std::exception&) {
    // The list is read again by the caller: a device still signed in stays in it.
  }
}

}  // namespace tvn
