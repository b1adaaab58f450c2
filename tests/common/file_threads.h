// Which threads do the SQLite work of one database file: a VFS put in front of the default
// one, for the rest of the test process, notes the thread of every open, read, write, sync,
// lock and shared-memory call on files whose path begins with the watched one (so its -wal
// and -journal files count too). Connections opened before it was put in place are not seen,
// nor are files nobody watches.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvn::testing {

class FileThreads {
 public:
  // Watches `file` until destroyed; one watch at a time.
  explicit FileThreads(const std::filesystem::path& file) {
    install();
    std::lock_guard lock(state().mutex);
    state().prefix = std::filesystem::weakly_canonical(file).string();
    state().threads.clear();
  }
  ~FileThreads() {
    std::lock_guard lock(state().mutex);
    state().prefix.clear();
    state().threads.clear();
  }
  FileThreads(const FileThreads&) = delete;
  FileThreads& operator=(const FileThreads&) = delete;

  // The thread of each call so far, in order.
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(state().mutex);
    return state().threads;
  }

 private:
  struct State {
    std::mutex mutex;
    std::string prefix;
    std::vector<std::thread::id> threads;
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs shim{};
    sqlite3_io_methods methods{};
  };
  // The file as SQLite sees it, with the default VFS's own file right behind it.
  struct File {
    sqlite3_file base;
    bool watched;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };

  static State& state() {
    static State s;
    return s;
  }
  static bool watches(const char* name) {
    std::lock_guard lock(state().mutex);
    return name && !state().prefix.empty() &&
           std::strncmp(name, state().prefix.c_str(), state().prefix.size()) == 0;
  }
  static void note(bool watched) {
    if (!watched) return;
    std::lock_guard lock(state().mutex);
    state().threads.push_back(std::this_thread::get_id());
  }
  // Notes the call and hands it to the default VFS's method of the same name.
  template <auto Member, class... A>
  static auto forward(sqlite3_file* file, A... args) {
    auto* f = reinterpret_cast<File*>(file);
    note(f->watched);
    return (f->real()->pMethods->*Member)(f->real(), args...);
  }

  static void install() {
    static std::once_flag once;
    std::call_once(once, [] {
      State& s = state();
      s.real = sqlite3_vfs_find(nullptr);
      s.shim = *s.real;
      s.shim.zName = "tvn-file-threads";
      s.shim.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
      s.shim.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags,
                        int* outFlags) {
        auto* f = reinterpret_cast<File*>(file);
        f->base.pMethods = nullptr;
        f->watched = watches(name);
        note(f->watched);
        int rc = state().real->xOpen(state().real, name, f->real(), flags, outFlags);
        if (f->real()->pMethods) f->base.pMethods = &state().methods;
        return rc;
      };
      s.shim.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        note(watches(name));
        return state().real->xDelete(state().real, name, syncDir);
      };
      s.shim.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        note(watches(name));
        return state().real->xAccess(state().real, name, flags, out);
      };
      using M = sqlite3_io_methods;
      s.methods.iVersion = 3;
      s.methods.xClose = [](sqlite3_file* file) { return forward<&M::xClose>(file); };
      s.methods.xRead = [](sqlite3_file* file, void* out, int n, sqlite3_int64 at) {
        return forward<&M::xRead>(file, out, n, at);
      };
      s.methods.xWrite = [](sqlite3_file* file, const void* in, int n, sqlite3_int64 at) {
        return forward<&M::xWrite>(file, in, n, at);
      };
      s.methods.xTruncate = [](sqlite3_file* file, sqlite3_int64 size) {
        return forward<&M::xTruncate>(file, size);
      };
      s.methods.xSync = [](sqlite3_file* file, int flags) {
        return forward<&M::xSync>(file, flags);
      };
      s.methods.xFileSize = [](sqlite3_file* file, sqlite3_int64* size) {
        return forward<&M::xFileSize>(file, size);
      };
      s.methods.xLock = [](sqlite3_file* file, int lock) { return forward<&M::xLock>(file, lock); };
      s.methods.xUnlock = [](sqlite3_file* file, int lock) {
        return forward<&M::xUnlock>(file, lock);
      };
      s.methods.xCheckReservedLock = [](sqlite3_file* file, int* out) {
        return forward<&M::xCheckReservedLock>(file, out);
      };
      s.methods.xFileControl = [](sqlite3_file* file, int op, void* arg) {
        return forward<&M::xFileControl>(file, op, arg);
      };
      s.methods.xSectorSize = [](sqlite3_file* file) { return forward<&M::xSectorSize>(file); };
      s.methods.xDeviceCharacteristics = [](sqlite3_file* file) {
        return forward<&M::xDeviceCharacteristics>(file);
      };
      s.methods.xShmMap = [](sqlite3_file* file, int page, int size, int extend,
                             void volatile** out) {
        return forward<&M::xShmMap>(file, page, size, extend, out);
      };
      s.methods.xShmLock = [](sqlite3_file* file, int offset, int n, int flags) {
        return forward<&M::xShmLock>(file, offset, n, flags);
      };
      s.methods.xShmBarrier = [](sqlite3_file* file) { forward<&M::xShmBarrier>(file); };
      s.methods.xShmUnmap = [](sqlite3_file* file, int remove) {
        return forward<&M::xShmUnmap>(file, remove);
      };
      s.methods.xFetch = [](sqlite3_file* file, sqlite3_int64 at, int n, void** out) {
        return forward<&M::xFetch>(file, at, n, out);
      };
      s.methods.xUnfetch = [](sqlite3_file* file, sqlite3_int64 at, void* page) {
        return forward<&M::xUnfetch>(file, at, page);
      };
      sqlite3_vfs_register(&s.shim, 1);
    });
  }
};

}  // namespace tvn::testing
