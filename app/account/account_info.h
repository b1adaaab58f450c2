// The signed-in account as the application keeps it, and its JSON form. The full record
// (token included) lives only in the keyring; the user defaults keep a copy without the token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tvn {

using Json = nlohmann::json;

struct AccountInfo {
  std::string token;  // the device's bearer token; empty in the profile copy
  std::int64_t device = 0;
  std::int64_t userId = 0;
  std::string name;
  std::string email;

  bool operator==(const AccountInfo&) const = default;

  // Names the account's database file and search domain: "u" + userId + "-" +
  // Account::serviceKey() (the service's host reduced to a safe file name, with its port),
  // e.g. "u42-tavrin.app" or "u1-127.0.0.1-8080". It follows the service in force, not
  // anything stored in the record.
  std::string key() const;

  // One object keyed "token", "device", "userId", "name", "email".
  Json toJson() const;
  // Every one of the five keys must be present with its type, or nothing is read.
  static std::optional<AccountInfo> fromJson(const Json& json);
};

}  // namespace tvn
