// Writing statistics as the model asks for them: one period's figures from the service, the
// account's statistics zone, and the local day key. The page and the week strip keep what
// they show (record_loader.h); this area keeps nothing but the zone it sets. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/task.h"

namespace tvn {

class AppModel;

class Statistics {
 public:
  explicit Statistics(AppModel& app) : app_(app) {}
  Statistics(const Statistics&) = delete;
  Statistics& operator=(const Statistics&) = delete;

  // The service's statistics of one period ("week", "month", "year"), `offset` periods back
  // from the current one. The editor page flushes its writing log first (at most `flushLimit`
  // is waited for it), then, a short pause later, the service is asked in the device's
  // zone. Throws APIError: "cancelled" when signed out or without a token (nothing is sent),
  // and whatever the request throws.
  Task<nlohmann::json> record(std::string period, int64_t offset);
  // Makes the device's zone the account's statistics zone; failures change nothing.
  Task<void> useThisZoneForRecord();

  // The local day key ("2024-03-05") of a moment (milliseconds since 1970) in the Gregorian
  // calendar and the device's time zone, whatever calendar the user's locale prefers.
  static std::string dayString(double moment);
  // Now, in milliseconds since 1970.
  static double now();
  // The device's time-zone identifier ("Europe/Berlin"); "UTC" when it has none.
  static std::string deviceZone();
  // Text percent-encoded for a query value: everything but the unreserved characters
  // (letters, digits, "-", ".", "_", "~") is escaped, so "+" reaches the service as "%2B".
  static std::string queryValue(std::string_view text);
  // The path of a statistics request.
  static std::string statsPath(std::string_view period, int64_t offset, std::string_view zone);

  // Waits; tests shorten them.
  std::chrono::milliseconds flushLimit{2000};
  std::chrono::milliseconds pause{250};

 private:
  AppModel& app_;
};

}  // namespace tvn
