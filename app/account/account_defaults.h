// The user-default entries that the account reads and writes ("account.profile",
// "account.checked", "server"), behind a narrow seam so that tests can hold them in memory.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace tvn {

using Json = nlohmann::json;

class AccountDefaults {
 public:
  virtual ~AccountDefaults() = default;
  virtual std::optional<Json> value(const std::string& key) const = 0;
  virtual void setValue(const std::string& key, Json value) = 0;
  virtual void remove(const std::string& key) = 0;
};

class MemoryAccountDefaults final : public AccountDefaults {
 public:
  std::optional<Json> value(const std::string& key) const override {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }
  void setValue(const std::string& key, Json value) override { values_[key] = std::move(value); }
  void remove(const std::string& key) override { values_.erase(key); }

 private:
  std::map<std::string, Json> values_;
};

}  // namespace tvn
