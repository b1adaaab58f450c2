// A keyring held in memory, for tests: it counts what is asked of it and can play a store
// that no Secret Service backs. Safe to use from several threads, like the real one.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include "platform/keyring.h"

namespace tvn {

class FakeKeyring final : public Keyring {
 public:
  explicit FakeKeyring(std::optional<Json> record = std::nullopt) : record_(std::move(record)) {}

  std::optional<Json> read() override {
    std::lock_guard lock(mutex_);
    ++reads_;
    if (!reachable_) return std::nullopt;
    return record_;
  }

  Task<bool> write(Json record) override {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (!reachable_) co_return false;
    record_ = std::move(record);
    co_return true;
  }

  Task<void> remove() override {
    std::lock_guard lock(mutex_);
    ++removes_;
    if (reachable_) record_.reset();
    co_return;
  }

  std::optional<Json> record() const {
    std::lock_guard lock(mutex_);
    return record_;
  }
  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  int writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  int removes() const {
    std::lock_guard lock(mutex_);
    return removes_;
  }
  // An unreachable store reads as empty and refuses writes.
  void setReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Json> record_;
  bool reachable_ = true;
  int reads_ = 0;
  int writes_ = 0;
  int removes_ = 0;
};

}  // namespace tvn
