// The desktop's secret store, seen as one JSON record per service name: the account keeps its
// full record (token included) there and nowhere else. The real store is the Secret Service
// through libsecret; tests use FakeKeyring (keyring_fake.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/task.h"

namespace tvn {

using Json = nlohmann::json;

class Keyring {
 public:
  virtual ~Keyring() = default;

  // Blocking, so that it can answer at once; meant for worker threads and for the rare read
  // that cannot wait. Nothing stored, an unreadable record and an unreachable store all
  // read as nothing.
  virtual std::optional<Json> read() = 0;

  // Non-blocking, for the main loop. write() replaces the record and answers whether it is
  // now stored; remove() forgets it (a failure is not reported: there is nothing left to do).
  virtual Task<bool> write(Json record) = 0;
  virtual Task<void> remove() = 0;
};

// The Secret Service item of the given service name. When no Secret Service is reachable it
// logs "[tvn] keyring: ..." once and behaves as an empty store that cannot be written.
std::shared_ptr<Keyring> makeSecretKeyring(std::string service);

}  // namespace tvn
