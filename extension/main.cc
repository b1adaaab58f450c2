// tavrin-extension-host: the browser extension's native-messaging host. The browser starts
// it for each message, names the calling extension in the arguments, writes the message
// on standard input and reads the one reply from standard output.
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "diag.h"
#include "host_info.h"
#include "native_messaging.h"
#include "reply.h"
#include "safari_web_extension_handler.h"

int main(int argc, char** argv) {
  using namespace tvn;
  // A browser that stops listening must not kill the host in the middle of a write.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool written = false;
  bool replied = false;
  const SafariWebExtensionHandler::ReplyStep reply = [&](const nlohmann::json& answer) {
    if (replied) return;
    replied = true;
    written = NativeMessaging::writeReply(STDOUT_FILENO, answer);
  };
  try {
    if (HostInfo::shared().allows(args)) {
      SafariWebExtensionHandler::beginRequest(NativeMessaging::readMessage(STDIN_FILENO), reply);
    } else {
      diag("refused a caller that is not an allowed extension");
      reply(invalidReply());
    }
  } catch (const std::exception& error) {
    diag(std::string("unexpected failure: ") + error.what());
    reply(invalidReply());
  }
  if (!written) diag("the reply could not be written");
  return written ? 0 : 1;
}
