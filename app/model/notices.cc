// Notices: one short line at the bottom of the window, at most one at a time. A new notice
// replaces the old one at once and cancels its expiry, so an old lifetime can never hide a
// newer notice.
#include <glibmm/main.h>

#include "model/app_model.h"

namespace tvn {
namespace {

// In seconds: longer when there is something to press, longest with a button of its own.
int lifetime(bool undo, bool action) {
  if (!undo) return 4;
  return action ? 10 : 6;
}

}  // namespace

void AppModel::say(std::string text, std::optional<std::string> action,
                   std::function<void()> undo) {
  noticeTask.connection.disconnect();
  const bool hasUndo = static_cast<bool>(undo);
  const int seconds = lifetime(hasUndo, action.has_value());
  noticeUndo = std::move(undo);
  noticeAction = hasUndo ? std::move(action) : std::nullopt;
  notice = std::move(text);
  noticeTask.connection = Glib::signal_timeout().connect(
      [this] {
        if (notice()) notice = std::nullopt;
        noticeUndo = nullptr;
        return false;
      },
      static_cast<unsigned>(seconds * noticeSecond.count()));
}

void AppModel::sayHeld(std::string text) {
  noticeTask.connection.disconnect();
  noticeUndo = nullptr;
  noticeAction = std::nullopt;
  notice = std::move(text);
}

void AppModel::unsay(const std::string& text) {
  if (notice() != text) return;
  noticeTask.connection.disconnect();
  notice = std::nullopt;
  noticeUndo = nullptr;
}

std::function<void()> AppModel::whileAlive(std::function<void()> action) {
  return [alive = alive_, action = std::move(action)] {
    if (*alive) action();
  };
}

}  // namespace tvn
