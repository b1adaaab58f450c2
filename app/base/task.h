// app/base: the ground floor every layer uses (tasks, diagnostics, atomic files, timing).
//
// How Tavrin waits. Anything that waits on the page, the service or a delay is a coroutine
// returning Task<T> and written with co_await; nothing blocks the main loop.
//
// - A task starts at once and runs on the GLib main context's thread. Every awaitable here
//   resumes from a main-loop callback, so model and store state is touched from one thread
//   only and needs no lock.
// - Awaiting a task gives its result (or rethrows what it threw).
// - A task that nobody awaits may simply be dropped, or detach()ed to say so: it keeps
//   running and frees itself when it finishes. Its failure is logged, never lost.
// - Cancelling is the caller's business: a task that may outlive its reason checks a
//   generation counter or a flag after each co_await.
#pragma once

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <glib.h>
#include <glibmm/main.h>

#include "base/diag.h"

namespace tvn {

template <typename T>
class Task;

namespace detail {

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool detached = false;

  std::suspend_never initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
      auto& promise = self.promise();
      if (promise.continuation) return promise.continuation;
      if (promise.detached) {
        if (promise.error) {
          try {
            std::rethrow_exception(promise.error);
          } catch (const std::exception& e) {
            diag(std::string("task failed: ") + e.what());
          } catch (...) {
            diag("task failed");
          }
        }
        self.destroy();
      }
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <typename U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { release(); }

  bool done() const { return !handle_ || handle_.done(); }

  // Lets the task run on by itself; it frees itself when it finishes.
  void detach() { release(); }

  bool await_ready() const noexcept { return handle_.done(); }
  void await_suspend(std::coroutine_handle<> waiter) noexcept {
    handle_.promise().continuation = waiter;
  }
  T await_resume() { return handle_.promise().take(); }

 private:
  void release() {
    if (!handle_) return;
    if (handle_.done()) {
      handle_.destroy();
    } else {
      handle_.promise().detached = true;
    }
    handle_ = {};
  }

  Handle handle_;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// Suspends for a while on a main-loop timer.
struct SleepFor {
  std::chrono::milliseconds delay;
  bool await_ready() const noexcept { return delay.count() <= 0; }
  void await_suspend(std::coroutine_handle<> h) const {
    Glib::signal_timeout().connect_once([h] { h.resume(); }, static_cast<unsigned>(delay.count()));
  }
  void await_resume() const noexcept {}
};
inline SleepFor sleepFor(std::chrono::milliseconds delay) {
  return {delay};
}

// Resumes on a later turn of the main loop, after pending events and redraws: long work on
// the main thread goes in slices with one of these between them.
struct NextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    Glib::signal_idle().connect_once([h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};
inline NextTurn nextTurn() {
  return {};
}

// Turns a callback-style operation into an awaitable. `start` receives the function to
// call once with the result; it must be called on the main loop's thread. A result that
// never comes leaves the waiting task suspended, so callers give their operations an end.
template <typename T>
class AwaitCallback {
 public:
  using Start = std::function<void(std::function<void(T)>)>;
  explicit AwaitCallback(Start start) : start_(std::move(start)) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    // The task can finish and free this awaiter inside start(), so nothing here is
    // touched after the call.
    auto slot = result_;
    auto start = std::move(start_);
    start([slot, h](T value) {
      if (slot->has_value()) return;  // a second answer is ignored
      slot->emplace(std::move(value));
      h.resume();
    });
  }
  T await_resume() { return std::move(**result_); }

 private:
  Start start_;
  std::shared_ptr<std::optional<T>> result_ = std::make_shared<std::optional<T>>();
};

template <typename T>
AwaitCallback<T> awaitCallback(typename AwaitCallback<T>::Start start) {
  return AwaitCallback<T>(std::move(start));
}

// Runs `work` on a thread of its own, for work that would hold the main loop too long (reading
// a large reply, freeing one), and resumes on the main loop's thread with its result or
// what it threw. `work` must touch no model, store or view state: it gets its input by
// value, and it must not log (the log's sink belongs to the main thread).
template <typename T>
Task<T> inBackground(std::function<T()> work) {
  struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
  };
  using Done = std::function<void(std::shared_ptr<Outcome>)>;
  auto start = [&work](Done done) {
    std::thread([work = std::move(work), done = std::move(done)]() mutable {
      auto outcome = std::make_shared<Outcome>();
      try {
        outcome->value.emplace(work());
      } catch (...) {
        outcome->error = std::current_exception();
      }
      // Whatever `work` held is freed here, off the main thread, before the hand-back.
      work = nullptr;
      struct Handoff {
        Done done;
        std::shared_ptr<Outcome> outcome;
      };
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            auto* handoff = static_cast<Handoff*>(data);
            handoff->done(std::move(handoff->outcome));
            return G_SOURCE_REMOVE;
          },
          new Handoff{std::move(done), std::move(outcome)},
          [](gpointer data) { delete static_cast<Handoff*>(data); });
    }).detach();
  };
  // A named awaiter, not a temporary of the co_await expression (see finishesWithin).
  auto answered = awaitCallback<std::shared_ptr<Outcome>>(std::move(start));
  std::shared_ptr<Outcome> outcome = co_await answered;
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(*outcome->value);
}

// Frees `value` on a thread of its own: a large reply takes long to free, too.
template <typename T>
void freeInBackground(T value) {
  std::thread([held = std::move(value)]() mutable { T().swap(held); }).detach();
}

// Awaits `work` for at most `limit`: true when it finished in time (its failure counts as
// finished and is logged), false when the time ran out first. A task that overran keeps
// running by itself and frees itself when it ends.
inline Task<bool> finishesWithin(Task<void> work, std::chrono::milliseconds limit) {
  auto timer = std::make_shared<sigc::connection>();
  const auto wait =
      static_cast<unsigned>(std::max<std::chrono::milliseconds::rep>(limit.count(), 0));
  // The start function and the awaiter are named locals, not temporaries of the co_await
  // expression: GCC 12 destroys a lambda temporary there twice, which here released the
  // timer's shared count one time too many and freed it while still in use.
  auto start = [&work, wait, timer](std::function<void(bool)> done) {
    // The later of the two answers is ignored.
    *timer = Glib::signal_timeout().connect(
        [done] {
          done(false);
          return false;
        },
        wait);
    [](Task<void> awaited, std::function<void(bool)> finished) -> Task<void> {
      try {
        co_await awaited;
      } catch (const std::exception& e) {
        diag(std::string("task failed: ") + e.what());
      }
      finished(true);
    }(std::move(work), std::move(done))
                                                                      .detach();
  };
  auto answered = awaitCallback<bool>(std::move(start));
  const bool inTime = co_await answered;
  timer->disconnect();
  co_return inTime;
}

}  // namespace tvn
