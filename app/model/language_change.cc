// The interface language chosen anew: the question, the editor's place kept for the next
// start, the picture of the editor for the launch, and the new process.
#include "model/language_change.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/diag.h"
#include "model/app_language.h"
#include "model/app_model.h"
#include "model/l10n.h"
#include "platform/defaults.h"

namespace tvn {
namespace {

// Marks every descriptor past standard error to close on exec. The descriptors stay open
// here, so a failed exec leaves this process as it was.
void closeOnExecFromThree() {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11 lack the flag: walk the open descriptors instead.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  closedir(dir);
}

}  // namespace

std::vector<std::string> launchArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::vector<std::string> relaunchArguments(std::vector<std::string> launched) {
  if (launched.empty()) return launched;
  std::vector<std::string> arguments{launched.front()};
  for (size_t i = 1; i < launched.size(); ++i) {
    if (launched[i] == "--") {
      arguments.insert(arguments.end(), launched.begin() + static_cast<long>(i), launched.end());
      break;
    }
    if (launched[i] != "--login") arguments.push_back(launched[i]);
  }
  return arguments;
}

void replaceProcess(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(program.c_str()));
  argv.push_back(nullptr);

  closeOnExecFromThree();
  // A fresh start has no signal blocked; the libraries of this process may have blocked some.
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  execv(program.c_str(), argv.data());
  diag("relaunch: cannot start " + program);
}

void Preferences::chooseLanguage(std::optional<std::string> code) {
  if (code == AppLanguage::choice()) return;
  Question question{t("mac.lang.confirm",
                      {{"app", t("brand.name")},
                       {"language", AppLanguage::name(code ? *code : AppLanguage::system())}}),
                    t("mac.lang.confirm_body"), t("mac.lang.reopen"), t("app.action.cancel")};
  if (!app_.ask) return;
  app_.ask(question, [this, code] { reopen(code).detach(); });
}

Task<void> Preferences::reopen(std::optional<std::string> code) {
  if (app_.navigation.route() == Route::doc && app_.session.editor) {
    if (auto place = co_await app_.session.editor->place()) Defaults::setJson("resume", *place);
  }
  if (app_.session.editor) co_await app_.session.editor->flush();
  co_await app_.session.takeSnapshot();
  AppLanguage::set(code);
  // The application quits as usual (flushing the page again and saving the launch picture)
  // and only then starts itself again.
  if (app_.relaunch) app_.relaunch();
}

}  // namespace tvn
