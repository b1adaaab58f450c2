// Answers the browser extension's messages: "state" (is an account shared, and under what
// name), "edit" (have the service improve or fix a text, streamed back as server-sent
// events) and "outcome" (report what the user did with a suggestion). Every message gets
// exactly one reply, a flat JSON object; nothing is kept between messages.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "sign_in.h"

namespace tvn {

class SafariWebExtensionHandler {
 public:
  using ReplyStep = std::function<void(const nlohmann::json& reply)>;

  // Answers `message` through `reply`, exactly once.
  static void beginRequest(const nlohmann::json& message, const ReplyStep& reply);

  static nlohmann::json edit(const nlohmann::json& message, const SignIn& signIn);
  static nlohmann::json outcome(const nlohmann::json& message, const SignIn& signIn);

  // The "locale" of an edit goes out as Accept-Language only when it is a language tag:
  // ASCII letters, digits and "-", at most 35 characters.
  static bool languageTag(const std::string& locale);

 private:
  static const std::set<std::string>& actions();
};

}  // namespace tvn
