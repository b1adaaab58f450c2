// Feedback: signed-in users write it in the window (the service knows who they are);
// everyone else is sent to the site's contact page.
#include <sys/utsname.h>

#include <cstdio>

#include "account/account.h"
#include "base/app_info.h"
#include "model/app_model.h"
#include "model/l10n.h"

namespace tvn {

void AppModel::feedback() {
  if (sync.account()) {
    navigation.feedbackSheet = true;
    return;
  }
  navigation.openSite("/contact?topic=desktop");
}

std::string AppModel::systemVersion() {
  // The kernel's major and minor release stand for the system's version.
  utsname names{};
  int major = 0, minor = 0;
  if (uname(&names) != 0 || std::sscanf(names.release, "%d.%d", &major, &minor) != 2)
    return "Linux";
  return "Linux " + std::to_string(major) + "." + std::to_string(minor);
}

Json AppModel::feedbackBody(const std::string& message) {
  const AppInfo& info = AppInfo::shared();
  return {{"message", message},
          {"client", "mac"},
          {"version", info.version + " (" + info.build + ")"},
          {"os", systemVersion()},
          {"locale", L10n::locale()}};
}

Task<void> AppModel::sendFeedback(std::string message) {
  co_await Account::request("POST", "/me/feedback", feedbackBody(message), Account::token());
}

}  // namespace tvn
