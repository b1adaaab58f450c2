// A thread of its own that owns one object and runs jobs on it one at a time, in the order
// they were asked for, each answer coming back to the main loop as the awaited result of a
// task. What takes longer than a frame on a connection of its own (the desktop-search index,
// the library's search) runs here, so that no turn of the main loop waits for it.
// The object is made on the thread and only ever used there; answers that arrive after the
// worker is gone are dropped.
#pragma once

#include <glib.h>
#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/diag.h"
#include "base/task.h"

namespace tvn {

// Runs `done` on the default main context as an idle callback: after pending input and
// redraws.
inline void onMainLoop(std::function<void()> done) {
  using Done = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<Done*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Done(std::move(done)), [](gpointer data) { delete static_cast<Done*>(data); });
}

template <class Owned>
class Worker {
 public:
  // `make` runs first on the new thread, which `name` names for debuggers and profilers.
  Worker(std::function<std::unique_ptr<Owned>()> make, std::string name)
      : thread_([this, make = std::move(make), name = std::move(name)] { work(make, name); }) {}

  // Waits for the job in hand, if any; the ones still queued are dropped.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // A job with no answer: what follows it is taken in order.
  void post(std::function<void(Owned&)> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // Runs `work` on the thread and gives its answer on the main loop, unless this worker is
  // gone by then: the answer would reach a task that outlived its worker.
  template <class T, class F>
  Task<T> ask(F work) {
    std::weak_ptr<bool> alive = alive_;
    typename AwaitCallback<T>::Start start =
        [this, alive, work = std::move(work)](std::function<void(T)> resume) {
          post([alive, work, resume = std::move(resume)](Owned& owned) {
            auto answer = std::make_shared<T>(work(owned));
            onMainLoop([alive, answer, resume] {
              if (!alive.expired()) resume(std::move(*answer));
            });
          });
        };
    return answerOf<T>(std::move(start));
  }

 private:
  using Job = std::function<void(Owned&)>;

  // The awaiter is a named local: GCC 12 destroys the captures of a temporary one twice.
  template <class T>
  static Task<T> answerOf(typename AwaitCallback<T>::Start start) {
    auto answer = awaitCallback<T>(std::move(start));
    T value = co_await answer;
    co_return value;
  }

  void work(const std::function<std::unique_ptr<Owned>()>& make, const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    std::unique_ptr<Owned> owned = make();
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Jobs report their failures as values; anything thrown past one would end the process
      // from this thread, so it is logged instead, and that one answer never comes.
      try {
        job(*owned);
      } catch (const std::exception& e) {
        diag(name + ": " + e.what());
      }
    }
  }

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // Last, so that everything the thread uses exists before it starts.
  std::thread thread_;
};

}  // namespace tvn
