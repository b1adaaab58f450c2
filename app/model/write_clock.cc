/*
 * Issues increasing stamps by feeding the last one issued back into a stateless rule.
 */
#include "model/write_clock.h"

#include <chrono>

namespace tvn {

int64_t WriteClock::after(int64_t last, double nowSeconds) {
  int64_t candidate = last + 1;
  auto milliseconds = static_cast<int64_t>(nowSeconds * 1000.0);  // truncated toward zero
  int64_t physical = milliseconds * 4096;
  // From last 0, 1.0005 seconds gives 1000 ms and 4096000; a repeat gives 4096001.
  return physical > candidate ? physical : candidate;
}

int64_t WriteClock::next(double nowSeconds) {
  last_ = after(last_, nowSeconds);
  return last_;
}

int64_t WriteClock::next() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return next(std::chrono::duration<double>(now).count());
}

}  // namespace tvn
