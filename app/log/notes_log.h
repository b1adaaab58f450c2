// The notes log as the model holds it: the newest notes and the matter the log page is
// narrowed to. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/observed.h"
#include "store/rows.h"

namespace tvn {

class AppModel;

class NotesLog {
 public:
  explicit NotesLog(AppModel& app) : app_(app) {}
  NotesLog(const NotesLog&) = delete;
  NotesLog& operator=(const NotesLog&) = delete;

  Observed<std::vector<NoteRow>> notes;
  Observed<std::optional<std::string>> logMatter;

 private:
  [[maybe_unused]] AppModel& app_;
};

}  // namespace tvn
