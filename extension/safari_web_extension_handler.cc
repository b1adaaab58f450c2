// The dispatch of messages. "edit" and "outcome" are answered by the network half of the
// host (safari_web_extension_handler_calls.cc), which is loaded only for them.
#include "safari_web_extension_handler.h"

#include "json_fields.h"
#include "network_module.h"
#include "reply.h"

namespace tvn {

void SafariWebExtensionHandler::beginRequest(const nlohmann::json& message,
                                             const ReplyStep& reply) {
  const auto type = message.is_object() && !message.empty() ? text(message, "type") : std::nullopt;
  if (type == "state") {
    const auto signIn = SignIn::load();
    reply({{"signedIn", signIn.has_value()}, {"name", signIn ? signIn->name : std::string()}});
  } else if (type == "edit") {
    const auto signIn = SignIn::load();
    if (!signIn) return reply(failureReply("signed_out"));
    reply(NetworkModule::answer(*type, message, *signIn).value_or(failureReply("offline")));
  } else if (type == "outcome") {
    const nlohmann::json refused{{"ok", false}};
    const auto signIn = SignIn::load();
    if (!signIn) return reply(refused);
    reply(NetworkModule::answer(*type, message, *signIn).value_or(refused));
  } else {
    reply(invalidReply());
  }
}

}  // namespace tvn
