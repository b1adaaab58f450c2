#include "account/account_info.h"

#include <limits>

#include "account/account.h"

namespace tvn {
namespace {

std::optional<std::int64_t> int64At(const Json& json, const char* key) {
  auto found = json.find(key);
  if (found == json.end() || !found->is_number_integer()) return std::nullopt;
  if (found->is_number_unsigned() &&
      found->get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return found->get<std::int64_t>();
}

std::optional<std::string> stringAt(const Json& json, const char* key) {
  auto found = json.find(key);
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::string AccountInfo::key() const {
  return "u" + std::to_string(userId) + "-" + Account::serverHost();
}

Json AccountInfo::toJson() const {
  return Json{
      {"token", token}, {"device", device}, {"userId", userId}, {"name", name}, {"email", email}};
}

std::optional<AccountInfo> AccountInfo::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto token = stringAt(json, "token");
  auto device = int64At(json, "device");
  auto userId = int64At(json, "userId");
  auto name = stringAt(json, "name");
  auto email = stringAt(json, "email");
  if (!token || !device || !userId || !name || !email) return std::nullopt;
  return AccountInfo{*token, *device, *userId, *name, *email};
}

}  // namespace tvn
