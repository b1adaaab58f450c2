// Copies the write-ahead log back into the database file on a thread of its own. SQLite
// would do it at the end of the commit that fills the log, on the thread that commits (the
// main loop's), and wait there for the disk to confirm both files; with a page of the
// service's changes that wait was most of the page's time.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace tvn {

class Checkpointer {
 public:
  // Frames in the log that ask for a copy, as SQLite's own automatic checkpoint counts them.
  static constexpr int kFrames = 1000;

  // Takes over the automatic checkpoint of `db`, a connection to `file`.
  Checkpointer(sqlite3* db, std::filesystem::path file);
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;
  // Waits for a copy under way, which has at most the log's frames to write, and gives the
  // connection back to SQLite's automatic checkpoint.
  ~Checkpointer();

  // Copies made so far, for tests.
  int done();

 private:
  static int onCommit(void* self, sqlite3* db, const char* name, int frames);
  void run();

  sqlite3* db_;
  std::filesystem::path file_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stop_ = false;
  int done_ = 0;
  std::thread thread_;
};

}  // namespace tvn
