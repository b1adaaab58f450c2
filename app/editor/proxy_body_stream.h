// The body stream the proxy hands to WebKit. It reads the service's body only when WebKit
// reads from it, and checks with the page's process at each window of bytes, so the service
// is read no faster than that process takes the answer in and at most two windows are ever
// on their way. Past a limit it fails, so an answer without end cannot fill the page's
// memory either.
#pragma once

#include <cstdint>
#include <functional>

#include <gio/gio.h>

#include "base/gobject_ptr.h"

namespace tvn {

class ProxyBodyStream {
 public:
  ProxyBodyStream() = delete;

  // Bytes passed on between two checks with the page's process.
  static constexpr std::uint64_t kWindow = std::uint64_t{1} << 20;

  // Calls `resume` once the page's process has taken in everything handed to WebKit so far.
  using Pace = std::function<void(std::function<void()> resume)>;

  // A stream over `source` that gives its bytes until more than `limit` have been read, then
  // fails with G_IO_ERROR_MESSAGE_TOO_LARGE and closes `source`. Without `pace`, reads are
  // not held back.
  static GObjectPtr<GInputStream> over(GObjectPtr<GInputStream> source, std::uint64_t limit,
                                       Pace pace);
};

}  // namespace tvn
