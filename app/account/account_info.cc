/*
 * Converts the account record to and from JSON and builds the name its local data goes by; reading
 * is all or nothing, so no half-filled account reaches a caller.
 */
#include "account/account_info.h"

#include <limits>

#include "account/account.h"
#include "base/json_read.h"

namespace tvn {
std::string AccountInfo::key() const {
  std::string key = "u";
  key += std::to_string(userId);
  key += '-';
  key += Account::serviceKey();
  return key;
}

Json AccountInfo::toJson() const {
  return Json{
      {"token", token}, {"device", device}, {"userId", userId}, {"name", name}, {"email", email}};
}

std::optional<AccountInfo> AccountInfo::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto token = json::text(json, "token");
  auto device = json::exactInteger(json, "device");
  auto userId = json::exactInteger(json, "userId");
  auto name = json::text(json, "name");
  auto email = json::text(json, "email");
  // Tests presence, not content: the profile copy carries "token" as an empty string, so dropping
  // that key would make the stored profile unreadable.
  if (!token || !device || !userId || !name || !email) return std::nullopt;
  return AccountInfo{*token, *device, *userId, *name, *email};
}

}  // namespace tvn
