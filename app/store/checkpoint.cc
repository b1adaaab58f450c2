#include "store/checkpoint.h"

#include <memory>

namespace tvn {

Checkpointer::Checkpointer(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)) {
  // Replaces SQLite's automatic checkpoint, which is a log hook of its own.
  sqlite3_wal_hook(db, &Checkpointer::onCommit, this);
}

Checkpointer::~Checkpointer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  // Later commits of the connection are SQLite's to copy back again.
  sqlite3_wal_autocheckpoint(db_, kFrames);
}

int Checkpointer::done() {
  std::lock_guard lock(mutex_);
  return done_;
}

int Checkpointer::onCommit(void* self, sqlite3*, const char*, int frames) {
  auto& me = *static_cast<Checkpointer*>(self);
  if (frames < kFrames) return SQLITE_OK;
  {
    std::lock_guard lock(me.mutex_);
    me.wanted_ = true;
    // The thread is started by the first log that asks for a copy: most runs never fill one.
    if (!me.thread_.joinable()) me.thread_ = std::thread([&me] { me.run(); });
  }
  me.wake_.notify_one();
  return SQLITE_OK;
}

void Checkpointer::run() {
  // A connection of the thread's own; it never writes a row. Closed when the thread ends.
  sqlite3* handle = nullptr;
  sqlite3_open_v2(file_.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(handle, &sqlite3_close);
  // A connection learns that the file keeps a log only when it first reads it; until then
  // a checkpoint on it finds no log and does nothing.
  if (db) sqlite3_exec(db.get(), "SELECT COUNT(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return wanted_ || stop_; });
    if (stop_) return;
    wanted_ = false;
    lock.unlock();
    // Passive: it copies what no reader still needs and never makes a writer wait. What it
    // leaves is copied the next time; a failure (the file gone, say) leaves the log as it is,
    // which loses nothing.
    if (db)
      sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
    ++done_;
  }
}

}  // namespace tvn
