// Where a bearer token may travel over plain http: a host name that names this machine.
// The application and the extension host both decide it here, so an address that one of
// them accepts is never refused by the other. Header-only and built on the C library alone:
// the extension host links nothing of the application's.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>
#include <string_view>

namespace tvn {

// Whether `host` (as an address carries it, an IPv6 literal with or without its brackets)
// is "localhost" in any case, an IPv4 address in 127.0.0.0/8 or the IPv6 address ::1.
// Other names are not resolved: what a name resolves to can change after the check.
inline bool isLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  static constexpr std::string_view kLocal = "localhost";
  if (host.size() == kLocal.size()) {
    bool same = true;
    for (size_t i = 0; i < host.size(); ++i) {
      const char c = host[i] >= 'A' && host[i] <= 'Z' ? static_cast<char>(host[i] + 32) : host[i];
      same = same && c == kLocal[i];
    }
    if (same) return true;
  }
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace tvn
