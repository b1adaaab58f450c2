// The network half of the host, built as a module of its own (see network_module.h).
#include "network_entry.h"

#include <exception>
#include <type_traits>

#include "reply.h"
#include "safari_web_extension_handler.h"

extern "C" __attribute__((visibility("default"))) void tvn_network_answer(
    const std::string& type, const nlohmann::json& message, const tvn::SignIn& signIn,
    nlohmann::json& reply) {
  using tvn::SafariWebExtensionHandler;
  try {
    reply = type == "edit" ? SafariWebExtensionHandler::edit(message, signIn)
                           : SafariWebExtensionHandler::outcome(message, signIn);
  } catch (const std::exception&) {
    reply = type == "edit" ? tvn::failureReply("offline") : nlohmann::json{{"ok", false}};
  }
}

static_assert(std::is_same_v<decltype(&tvn_network_answer), tvn::NetworkEntry>);
