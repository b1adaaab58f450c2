// Saves of the editor page that the store refused (a full disk, a file another program holds
// locked, a folder made read-only). The page keeps such edits as unsaved; this keeps the
// newest refused save of each draft, shows a notice for as long as any is kept, and offers
// them to the store again until it takes them. Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "model/editor_page.h"

namespace tvn {

class AppModel;

class RefusedSaves {
 public:
  // `save` writes one save as the page's would be, reporting whether the store took it.
  RefusedSaves(AppModel& app, std::function<bool(const op::Save&)> save);
  RefusedSaves(const RefusedSaves&) = delete;
  RefusedSaves& operator=(const RefusedSaves&) = delete;
  ~RefusedSaves();

  // The store refused `save`: it replaces any older refused save of its draft.
  void refused(const op::Save& save);
  // A save of `uid` was stored: nothing older of it needs trying again.
  void stored(const std::string& uid);
  bool empty() const { return kept_.empty(); }

  // Quitting: offers the kept saves to the store once more and writes those it still
  // refuses to a recovery file of the store `storeFile`, the first of recoveryFiles() that
  // takes it, so that quitting never loses them. False when none could be written.
  bool keepForNextLaunch(const std::filesystem::path& storeFile);
  // Starting: offers the saves of the store's recovery files to it again (a refusal keeps
  // them here, as any refusal does), removes the files and says so. False when there were
  // none.
  bool restore(const std::filesystem::path& storeFile);
  // Where the saves of `storeFile` are kept over a quit: beside the database, and, for a
  // disk too full to take even that, in the user's runtime folder (memory on most systems).
  static std::vector<std::filesystem::path> recoveryFiles(const std::filesystem::path& storeFile);

  // How long to wait between tries; tests shorten it.
  std::chrono::milliseconds retryEvery{3000};

 private:
  void schedule();
  void retry();

  AppModel& app_;
  std::function<bool(const op::Save&)> save_;
  std::map<std::string, op::Save> kept_;
  sigc::connection timer_;
  bool retrying_ = false;
};

}  // namespace tvn
