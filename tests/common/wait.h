// Drives the main loop until a task of the account finishes, and hands back its value or the
// APIError it threw.
#pragma once

#include <functional>
#include <optional>

#include <glibmm/main.h>

#include "account/account.h"

namespace tvn::testing {

inline void runUntil(const std::function<bool()>& done, int seconds = 10) {
  auto context = Glib::MainContext::get_default();
  auto deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) {
    if (!context->iteration(false)) g_usleep(500);
  }
}

template <typename T>
struct Finished {
  std::optional<T> value;
  std::optional<Account::APIError> error;
};

template <typename T>
Finished<T> finish(Task<T> task) {
  Finished<T> out;
  bool over = false;
  auto waiter = [](Task<T> awaited, Finished<T>& result, bool& flag) -> Task<void> {
    try {
      result.value = co_await awaited;
    } catch (const Account::APIError& e) {
      result.error = e;
    }
    flag = true;
  }(std::move(task), out, over);
  runUntil([&] { return over; });
  return out;
}

// For Task<void>: the error it threw, if any.
inline std::optional<Account::APIError> finish(Task<void> task) {
  std::optional<Account::APIError> error;
  bool over = false;
  auto waiter = [](Task<void> awaited, std::optional<Account::APIError>& result,
                   bool& flag) -> Task<void> {
    try {
      co_await awaited;
    } catch (const Account::APIError& e) {
      result = e;
    }
    flag = true;
  }(std::move(task), error, over);
  runUntil([&] { return over; });
  return error;
}

}  // namespace tvn::testing
