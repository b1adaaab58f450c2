// Service addresses and whether a bearer token may go to them. The application and the
// extension host must agree on every one: an address that the application signs in to and
// shares is one that the host will use.
#pragma once

#include <utility>
#include <vector>

namespace tvn::testing {

inline const std::vector<std::pair<const char*, bool>>& tokenAddresses() {
  static const std::vector<std::pair<const char*, bool>> cases = {
      {"https://tavrin.example", true},
      {"https://tavrin.example:8443/base/", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.8.9.1", true},
      {"http://localhost:3000", true},
      {"http://LocalHost/", true},
      {"http://[::1]:8080/", true},
      {"http://tavrin.example", false},
      {"http://10.0.0.2", false},
      {"http://128.0.0.1", false},
      {"http://localhost.tavrin.example", false},
      {"http://127.0.0.1.tavrin.example", false},
      {"http://[::ffff:8.8.8.8]/", false},
      {"http://[::2]/", false},
      {"https://user:secret@tavrin.example", false},  // credentials in the address
      {"https://user@tavrin.example", false},
      {"http://user@localhost", false},
      {"ftp://127.0.0.1", false},
      {"file:///tmp", false},
      {"not an address", false},
      {"", false},
  };
  return cases;
}

}  // namespace tvn::testing
