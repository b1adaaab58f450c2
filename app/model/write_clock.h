// Write clocks: the signed 64-bit stamps that every local change of a mergeable field
// carries, so that the service keeps the newest write. A clock is the time in milliseconds
// times 4096; the low 12 bits count writes within one millisecond.
#pragma once

#include <cstdint>

namespace tvn {

class WriteClock {
 public:
  // One second and one minute in clock units; ordering keys use the same units.
  static constexpr int64_t kSecond = 1000 * 4096;
  static constexpr int64_t kMinute = 60 * kSecond;

  // The next clock: the current time's clock, or the last one plus one when that is not
  // smaller, so every clock of the process is larger than all before it, also when the
  // system time goes back. Clocks from the service never advance it.
  int64_t next();

  // The same for a given time in seconds since 1970.
  int64_t next(double nowSeconds);

  int64_t last() const { return last_; }

  // The rule itself: the larger of last + 1 and the clock of nowSeconds.
  static int64_t after(int64_t last, double nowSeconds);

 private:
  int64_t last_ = 0;  // in memory only: after a restart clocks start again from the time
};

}  // namespace tvn
