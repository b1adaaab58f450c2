// One HTTP request as the handlers see it, independent of the HTTP library: decoded
// query parameters, lower-cased header names, the body as text and the path pieces that
// the route's placeholders captured.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tvn {

struct Account;
struct Device;

struct Request {
  std::string method;
  std::string path;      // as received, still percent-encoded
  std::string rawQuery;  // as received, without "?"
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;
  std::string body;
  std::vector<std::string> captures;

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
  std::string param(const std::string& name) const {
    auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
  }
  bool hasParam(const std::string& name) const { return query.count(name) > 0; }
  // A whole-number parameter; `fallback` when absent, nothing when it is not a number.
  std::optional<int64_t> intParam(const std::string& name, int64_t fallback) const {
    if (!hasParam(name)) return fallback;
    const std::string text = param(name);
    size_t used = 0;
    try {
      int64_t value = std::stoll(text, &used);
      if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }
};

}  // namespace tvn

namespace tvn {

// A request on its way to a handler: the signed-in account and device for routes that
// need a token, and the parsed JSON body for routes that take one.
struct Call {
  const Request& request;
  Account* account = nullptr;
  Device* device = nullptr;
  nlohmann::json body;
};

}  // namespace tvn
