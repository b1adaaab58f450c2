// Diagnostic lines for the system log. Every line begins "[tvn] ".
// The store has no GLib, so lines go through a sink that the application points at
// g_log; tests point it at a buffer to see what was reported.
#pragma once

#include <functional>
#include <string_view>

namespace tvn {

using DiagSink = std::function<void(std::string_view line)>;

// Writes "[tvn] " + message to the current sink (standard error by default).
void diag(std::string_view message);

// Replaces the sink; an empty function restores standard error. Returns the previous one.
DiagSink setDiagSink(DiagSink sink);

}  // namespace tvn
