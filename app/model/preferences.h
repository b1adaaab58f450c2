// Preferences: the editor's display preferences and what follows a change of them (saving,
// the page, the appearance, the queue for the account), the keep-running switch, and the
// interface language with its confirmation and relaunch. The implementation is
// prefs_change.cc and language_change.cc. Main thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/task.h"
#include "model/observed.h"
#include "model/prefs.h"
#include "model/prefs_change.h"

namespace tvn {

class AppModel;

class Preferences {
 public:
  explicit Preferences(AppModel& app) : app_(app) {}
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  Observed<Prefs> prefs;
  // Whether the process stays when its last window closes.
  Observed<bool> keepRunning{true};
  // The quiet spell after the last preference change before the queue goes to the account.
  std::chrono::milliseconds prefsPushDelay{500};

  // Light, dark or the system's appearance from the theme of the preferences.
  void applyAppearance();
  // Asks to confirm, then reopens the application in the language code (none: the
  // desktop's). Nothing when that is already the choice.
  void chooseLanguage(std::optional<std::string> code);

 private:
  friend class AppModel;  // start-up wires the follow-ups

  void wirePrefs();
  void prefsChanged(const Prefs& previous);
  Task<void> reopen(std::optional<std::string> code);

  AppModel& app_;
  Prefs shownPrefs_;  // the preferences before the change being handled
  Debounce prefsPush;
};

}  // namespace tvn
