/*
 * Sends prefixed lines to one process-wide sink, falling back to standard error while none is set.
 */
#include "base/diag.h"

#include <cstdio>
#include <string>

namespace tvn {
namespace {

DiagSink& currentSink() {
  static DiagSink sink;
  return sink;
}

}  // namespace

void diag(std::string_view message) {
  std::string line = "[tvn] ";
  line.append(message);
  if (auto& sink = currentSink()) {
    sink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

DiagSink setDiagSink(DiagSink sink) {
  // Moving leaves the sink unspecified until the next line assigns it.
  DiagSink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

}  // namespace tvn
